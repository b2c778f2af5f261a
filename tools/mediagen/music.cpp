// The background music: a village tune for a string band, 56 bars (110 s) before it comes
// round again, in four parts. A: cheerful, in G major, a bright double-strung melody, a
// guitar that strums the off-beats, a plucked bass on the beats ("oom-pah"), a soft drum, a
// wood block and a shaker. B: a quieter song in E minor, low and slow, the guitar picking
// its chords note by note over long bass notes. A again with a second voice a sixth under the
// melody. C: a break for the bass, walking in quarters, with drum and wood block and no tune.
//
// Every note is a Karplus-Strong string: a burst of noise from a fixed-seed generator goes
// round a delay line one period long and is averaged on each pass, so it rings and dies
// away like a plucked string. Notes are rendered into a buffer exactly one loop long, and
// whatever still rings past the end wraps round onto the beginning: the last sample of the
// loop flows into the first.
#include <algorithm>
#include <cstring>

#include "media.h"

namespace media {

namespace {

constexpr int kRate = 11025;
constexpr int kEighth = 2700; // samples: 122.5 beats a minute
constexpr int kBar = 8 * kEighth;
constexpr int kPartBars = 16;
constexpr int kBreakBars = 8;
constexpr int kBars = 3 * kPartBars + kBreakBars;
constexpr int kLoop = kBars * kBar; // 1209600 samples, 109.7 s
constexpr float kTwoPi = 6.2831853f;

// Eight eighths a bar: a note ("F#5"), "-" holds the note before, "." is a rest.
const char* const kMelody[kPartBars] = {
    "D5 - B4 - G4 A4 B4 -",     "C5 - E5 - E5 D5 C5 -",   "D5 - A4 - F#4 A4 C5 -",
    "B4 - A4 - G4 - - .",       "D5 - G5 - F#5 E5 D5 -",  "E5 - C5 - E5 G5 E5 -",
    "D5 C5 B4 A4 F#4 A4 D5 C5", "B4 - G4 - G4 - - .",     "E5 - G5 - B4 - E5 -",
    "E5 - C5 - G4 - C5 -",      "D5 - F#5 - A5 - F#5 D5", "G5 - D5 - B4 - D5 -",
    "E5 F#5 G5 - E5 - C5 -",    "D5 E5 F#5 - D5 - A4 -",  "B4 - D5 - C5 B4 A4 F#4",
    "G4 - - - D4 - G4 ."};

const char* const kSong[kPartBars] = {
    "E4 - - - G4 - B4 -",  "A4 - G4 - F#4 - E4 -", "E4 - G4 - C5 - - -",    "B4 - A4 - F#4 - - .",
    "G4 - B4 - E5 - D5 -", "C5 - B4 - A4 - E4 -",  "D#4 - F#4 - A4 - B4 -", "E4 - - - - - - .",
    "G4 - - A4 G4 - E4 -", "D4 - G4 - B4 - - -",   "A4 - F#4 - D4 - F#4 -", "G4 - E4 - B3 - - .",
    "C5 - - - B4 A4 G4 -", "F#4 - A4 - D5 - C5 -", "B4 - - G4 - - D4 -",    "F#4 - A4 - C5 - D5 ."};

struct Chord {
    int root, fifth; // bass notes
    int tones[3];    // the guitar's strings, low to high
};
constexpr Chord kG{43, 50, {55, 59, 62}};
constexpr Chord kC{48, 43, {55, 60, 64}};
constexpr Chord kD{50, 45, {54, 57, 62}};
constexpr Chord kD7{50, 45, {54, 57, 60}};
constexpr Chord kEm{40, 47, {55, 59, 64}};
constexpr Chord kAm{45, 40, {57, 60, 64}};
constexpr Chord kB7{47, 42, {54, 57, 63}};
const Chord kChords[kPartBars] = {kG,  kC, kD, kG, kG, kC, kD7, kG,
                                  kEm, kC, kD, kG, kC, kD, kD7, kG};
const Chord kSongChords[kPartBars] = {kEm, kEm, kC, kD,  kEm, kAm, kB7, kEm,
                                      kC,  kG,  kD, kEm, kAm, kD,  kG,  kD7};
const Chord kBreakChords[kBreakBars] = {kG, kC, kG, kD, kG, kC, kD7, kG};

// The major scale's degree under a note of G major, a sixth down (the second voice of A).
int SixthBelow(int note) {
    static const int kDown[12] = {8, 9, 8, 9, 9, 9, 9, 8, 9, 9, 9, 9}; // by pitch class from C
    return note - kDown[note % 12];
}

float Frequency(float midi) {
    return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f);
}

// "F#5" -> 78; -1 for anything else.
int NoteNumber(const char* name) {
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name[0] < 'A' || name[0] > 'G') {
        return -1;
    }
    int semitone = kSemitone[name[0] - 'A'];
    int i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    }
    return 12 * (name[i] - '0' + 1) + semitone;
}

struct Pluck {
    float ringSeconds; // time for the string to die away by 60 dB
    float brightness;  // 0..1: how much of the pluck is the pick's noise
    float gain;
};

// One plucked string from `start` for `held` samples, then damped within a tenth of a second.
void AddString(std::vector<float>& loop, int start, float frequency, int held, const Pluck& p,
               Rng& rng) {
    const float period = kRate / frequency;
    // The averaging delays by half a sample; a first-order all-pass adds the fraction, so the
    // string is in tune whatever its period.
    const int delay = std::max(2, static_cast<int>(std::floor(period - 0.6f)));
    const float fraction = period - 0.5f - delay;
    const float allPass = (1 - fraction) / (1 + fraction);
    const float averaging = std::cos(kTwoPi * 0.5f * frequency / kRate);
    const float loss =
        std::min(0.99995f, std::pow(10.0f, -3.0f / (p.ringSeconds * frequency)) / averaging);
    const float damped = loss * std::pow(10.0f, -3.0f / (0.1f * frequency));

    // The string as the pick leaves it: bent to a point a fifth of the way along, with a
    // little noise for the pick's scrape.
    std::vector<float> line(static_cast<size_t>(delay));
    const int pick = std::max(1, delay / 5);
    float y = 0, mean = 0;
    for (int i = 0; i < delay; ++i) {
        const float bend = i < pick ? static_cast<float>(i) / pick
                                    : static_cast<float>(delay - i) / (delay - pick);
        y += (rng.Signed() - y) * 0.5f;
        const float v = (1 - p.brightness) * bend + p.brightness * y;
        line[static_cast<size_t>(i)] = v;
        mean += v;
    }
    mean /= delay;
    for (float& v : line)
        v -= mean;

    const int length = held + kRate / 10;
    float previous = 0, apIn = 0, apOut = 0;
    int at = 0;
    for (int n = 0; n < length; ++n) {
        const float x = line[static_cast<size_t>(at)];
        loop[static_cast<size_t>((start + n) % kLoop)] += p.gain * x;
        const float average = 0.5f * (x + previous);
        previous = x;
        apOut = allPass * average + apIn - allPass * apOut;
        apIn = average;
        line[static_cast<size_t>(at)] = apOut * (n < held ? loss : damped);
        at = at + 1 == delay ? 0 : at + 1;
    }
}

// A soft low drum: a falling tone with a quick decay.
void AddDrum(std::vector<float>& loop, int start, float gain) {
    float phase = 0;
    for (int n = 0; n < kRate / 3; ++n) {
        const float t = static_cast<float>(n) / kRate;
        phase += kTwoPi * (55 + 70 * std::exp(-t / 0.03f)) / kRate;
        loop[static_cast<size_t>((start + n) % kLoop)] +=
            gain * std::sin(phase) * std::exp(-t / 0.09f) * std::min(1.0f, n / 20.0f);
    }
}

void AddWoodBlock(std::vector<float>& loop, int start, float gain) {
    for (int n = 0; n < kRate / 10; ++n) {
        const float t = static_cast<float>(n) / kRate;
        const float v = std::sin(kTwoPi * 1250 * t) * std::exp(-t / 0.018f) +
                        0.4f * std::sin(kTwoPi * 2030 * t) * std::exp(-t / 0.01f);
        loop[static_cast<size_t>((start + n) % kLoop)] += gain * v;
    }
}

// Seeds in a gourd: high-passed noise with a soft front.
void AddShaker(std::vector<float>& loop, int start, float gain, Rng& rng) {
    float last = 0;
    for (int n = 0; n < kRate / 12; ++n) {
        const float t = static_cast<float>(n) / kRate;
        const float w = rng.Signed();
        const float envelope = std::min(1.0f, t / 0.006f) * std::exp(-t / 0.025f);
        loop[static_cast<size_t>((start + n) % kLoop)] += gain * (w - last) * envelope;
        last = w;
    }
}

// Splits a bar's text into its eight tokens; returns how many there are.
int Tokens(const char* text, char tokens[8][8]) {
    int count = 0;
    while (*text != 0 && count < 8) {
        while (*text == ' ')
            ++text;
        int k = 0;
        while (*text != 0 && *text != ' ' && k < 7)
            tokens[count][k++] = *text++;
        tokens[count][k] = 0;
        ++count;
    }
    return count;
}

enum class Part { kTune, kSong, kTuneWithSecond, kBreak };

// The melody of one bar, each note with the eighths it is held, on two strings a hair apart.
void AddMelody(std::vector<float>& loop, int at, const char* text, const Pluck& p, bool second,
               Rng& rng) {
    char tokens[8][8] = {};
    const int count = Tokens(text, tokens);
    for (int e = 0; e < count; ++e) {
        const int note = NoteNumber(tokens[e]);
        if (note < 0)
            continue;
        int eighths = 1;
        while (e + eighths < count && std::strcmp(tokens[e + eighths], "-") == 0)
            ++eighths;
        const int start = at + e * kEighth;
        const int held = eighths * kEighth - kEighth / 6;
        AddString(loop, start, Frequency(note + 0.03f), held, p, rng);
        AddString(loop, start + 40, Frequency(note - 0.03f), held, p, rng);
        if (second) {
            Pluck under = p;
            under.gain *= 0.55f;
            AddString(loop, start + 25, Frequency(SixthBelow(note)), held, under, rng);
        }
    }
}

void AddBar(std::vector<float>& loop, int bar, Part part, int inPart, Rng& rng) {
    const Pluck melody{1.4f, 0.35f, 0.65f};
    const Pluck song{2.0f, 0.15f, 0.6f};
    const Pluck guitar{0.8f, 0.25f, 0.26f};
    const Pluck bass{1.0f, 0.1f, 0.7f};
    const int at = bar * kBar;
    if (part == Part::kSong) {
        const Chord& c = kSongChords[inPart];
        AddMelody(loop, at, kSong[inPart], song, false, rng);
        AddString(loop, at, Frequency(c.root), 6 * kEighth, bass, rng);
        AddString(loop, at + 6 * kEighth, Frequency(c.fifth), 2 * kEighth, bass, rng);
        // The chord picked upwards and back in eighths, softly.
        static const int kPick[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int e = 0; e < 8; ++e) {
            Pluck p = guitar;
            p.gain *= 0.7f;
            AddString(loop, at + e * kEighth, Frequency(c.tones[kPick[e]] + 12), kEighth * 2, p,
                      rng);
        }
        AddDrum(loop, at, 0.16f);
        AddShaker(loop, at + 4 * kEighth, 0.04f, rng);
        return;
    }
    if (part == Part::kBreak) {
        const Chord& c = kBreakChords[inPart];
        // The bass walks: root, third up the chord, fifth, and a step leading on.
        const int walk[4] = {c.root, c.tones[1] - 12, c.fifth + (c.fifth < c.root ? 12 : 0),
                             c.root + 2};
        for (int q = 0; q < 4; ++q)
            AddString(loop, at + 2 * q * kEighth, Frequency(walk[q]), 2 * kEighth - 200, bass, rng);
        for (int q = 0; q < 4; ++q) {
            AddDrum(loop, at + 2 * q * kEighth, q % 2 ? 0.14f : 0.26f);
            AddWoodBlock(loop, at + (2 * q + 1) * kEighth, 0.14f);
        }
        for (int e = 0; e < 8; ++e)
            AddShaker(loop, at + e * kEighth, e % 2 ? 0.12f : 0.06f, rng);
        return;
    }
    const Chord& c = kChords[inPart];
    AddMelody(loop, at, kMelody[inPart], melody, part == Part::kTuneWithSecond, rng);
    AddString(loop, at, Frequency(c.root), 2 * kEighth, bass, rng);
    AddString(loop, at + 4 * kEighth, Frequency(c.fifth), 2 * kEighth, bass, rng);
    // Strums on 2 and 4, low string first, and a lighter one on the last off-beat.
    const int strums[3] = {2, 6, 7};
    for (int s = 0; s < 3; ++s) {
        Pluck p = guitar;
        if (s == 2)
            p.gain *= 0.6f;
        for (int k = 0; k < 3; ++k)
            AddString(loop, at + strums[s] * kEighth + 120 * k, Frequency(c.tones[k]),
                      kEighth * 3 / 2, p, rng);
    }
    AddDrum(loop, at, 0.28f);
    AddDrum(loop, at + 4 * kEighth, 0.2f);
    AddWoodBlock(loop, at + 3 * kEighth, 0.16f);
    AddWoodBlock(loop, at + 7 * kEighth, 0.12f);
    for (int e = 0; e < 8; ++e)
        AddShaker(loop, at + e * kEighth, e % 2 ? 0.1f : 0.05f, rng);
}

} // namespace

std::vector<float> MusicLoop() {
    std::vector<float> loop(kLoop, 0.0f);
    Rng rng(1818);
    const Part order[4] = {Part::kTune, Part::kSong, Part::kTuneWithSecond, Part::kBreak};
    int bar = 0;
    for (Part part : order) {
        const int bars = part == Part::kBreak ? kBreakBars : kPartBars;
        for (int k = 0; k < bars; ++k)
            AddBar(loop, bar++, part, k, rng);
    }
    // A plucked note starts far louder than it rings, and on the downbeats the melody, the
    // bass and the drum start together: a soft limiter rounds those first instants off, so
    // the tune can sit at an even level under the engines without its peaks clipping the mix.
    SoftLimit(loop, loop.size(), 2.5f);
    return loop;
}

} // namespace media
