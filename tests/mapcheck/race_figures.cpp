// Race figures for a village, with the checker's own race: SEEDS races with the blue van
// parked and as many with it driven by the harness's autopilot, on the map as painted and on
// it mirrored (the lap the other way round), each summed up in one line:
//   race_figures SEEDS MAP.bmp...
// A line: the map, the way round, the driver, races won of those run, the median lap of the
// computer vans, the slowest lap after the first as a multiple of it (and the seed it was
// in), and the median race time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/assets.h"
#include "village/map_check.h"

namespace {

// The picture mirrored left to right, the legend kept where the game reads it.
RgbImage Mirrored(const RgbImage& in) {
    RgbImage out = in;
    const int w = std::min(in.width, kGridSize);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                out.rgb[(static_cast<size_t>(y) * in.width + x) * 3 + k] =
                    in.rgb[(static_cast<size_t>(y) * in.width + (w - 1 - x)) * 3 + k];
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) {
            const bool legend = x < 16;
            // The legend's pixels, and heavy ground where its mirror image landed.
            const int from = legend ? x : 0;
            out.rgb[static_cast<size_t>(x) * 3 + k] = in.rgb[static_cast<size_t>(from) * 3 + k];
        }
    return out;
}

float Median(std::vector<float> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
}

void Figures(const char* name, const char* way, const RgbImage& map, int seeds,
             mapcheck::BlueVan blue) {
    int won = 0, slowestSeed = 0;
    float slowest = 0;
    std::vector<float> laps, times;
    for (int seed = 1; seed <= seeds; ++seed) {
        mapcheck::RaceSetup setup;
        setup.blue = blue;
        setup.evenWithProblems = true;
        const mapcheck::RaceOutcome race =
            mapcheck::RaceMap(map, static_cast<uint32_t>(seed), LoadRaceShapes, setup);
        won += race.winner >= 0;
        times.push_back(race.seconds);
        for (int v = 1; v < kVehicleCount; ++v)
            for (size_t k = 0; k < race.laps[v].size(); ++k) {
                laps.push_back(race.laps[v][k]);
                if (k > 0 && race.laps[v][k] > slowest) {
                    slowest = race.laps[v][k];
                    slowestSeed = seed;
                }
            }
    }
    const float median = Median(laps);
    std::printf("%-14s %-10s %-9s won %2d of %2d  median lap %6.2f s  slowest later lap %.2fx "
                "(seed %2d)  median race %7.2f s\n",
                name, way, blue == mapcheck::BlueVan::Parked ? "still" : "autopilot", won, seeds,
                median, median > 0 ? slowest / median : 0.0f, slowestSeed, Median(times));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: race_figures SEEDS MAP.bmp...\n");
        return 2;
    }
    const int seeds = std::atoi(argv[1]);
    for (int i = 2; i < argc; ++i) {
        RgbImage map;
        if (ReadBmpFile(argv[i], map) != BmpResult::Ok) {
            std::fprintf(stderr, "%s: not a readable map\n", argv[i]);
            return 2;
        }
        std::string name = argv[i];
        name = name.substr(name.find_last_of("/\\") + 1);
        const RgbImage mirrored = Mirrored(map);
        for (mapcheck::BlueVan blue : {mapcheck::BlueVan::Parked, mapcheck::BlueVan::Autopilot}) {
            Figures(name.c_str(), "as painted", map, seeds, blue);
            Figures(name.c_str(), "mirrored", mirrored, seeds, blue);
        }
    }
    return 0;
}
