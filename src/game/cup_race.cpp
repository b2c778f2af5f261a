// The cup as a session: scoring each race as it is won, and the next village's race put in
// the finished one's place.
#include "game/cup_race.h"

#include <cstdio>
#include <string>
#include <utility>

#include "core/clock.h"
#include "game/game.h"
#include "formats/bmp.h"
#include "replay/records.h"

bool CupRace::Begin(std::vector<CupVillage> villages) {
    scored_ = pauseOver_ = false;
    table_ = CupTableReadings{};
    return cup_.Begin(std::move(villages));
}

const char* CupRace::villageMap() const {
    const CupVillage* village = cup_.Village();
    return village != nullptr ? village->path.c_str() : "";
}

void CupRace::Start(Game& game) {
    game.views[0].result = &game.resultBoard;
    std::string names;
    for (int i = 0; i < cup_.raceCount(); ++i) {
        names += (i == 0 ? "" : ", ") + cup_.Village(i)->name;
    }
    std::fprintf(stderr, "trolvan: the cup: %s\n", names.c_str());
}

void CupRace::Stepped(Game& game, const FrameInputs& in, int32_t stateBefore) {
    LocalRace::Stepped(game, in, stateBefore);
    const int32_t state = game.race.raceState;
    if (!scored_ && stateBefore == kRaceRunning && state == kRaceFinished) {
        int order[kVehicleCount];
        FinishingOrderOf(game.race, order);
        scored_ = cup_.Score(order, game.replayHeader.mapDigest);
        CupRow rows[kVehicleCount];
        cup_.Table(rows);
        table_.racesRun = cup_.raceIndex();
        table_.raceCount = cup_.raceCount();
        for (int i = 0; i < kVehicleCount; ++i) {
            table_.van[i] = rows[i].van;
            table_.points[i] = rows[i].points;
        }
        const CupVillage* next = cup_.Village();
        table_.nextVillage = next != nullptr ? next->name.c_str() : "";
        char line[256];
        FormatCupLine(cup_, line, sizeof line);
        std::fprintf(stderr, "trolvan: %s\n", line);
    } else if (scored_ && stateBefore == kRaceFinished && state == kRaceCountdown) {
        // The pause ran out (or R ended it): the next village once this pass's frames are done.
        pauseOver_ = true;
    }
}

bool CupRace::ShowsUnmoved(Game& game, int framesRun) {
    if (!pauseOver_) {
        return LocalRace::ShowsUnmoved(game, framesRun);
    }
    pauseOver_ = false;
    if (!Advance(game)) {
        game.backToLauncher = true; // the cup is over
        return false;
    }
    // The new village at its start, before its first frame runs.
    game.Present(game.lastFrame);
    return game.simulateOnly == 0;
}

bool CupRace::Advance(Game& game) {
    if (!scored_) {
        return cup_.active() && !cup_.finished();
    }
    scored_ = false;
    // The race is kept through its pause when that ran out, up to its finish otherwise; the
    // restart that ended the pause is no race of the cup's.
    if (game.race.raceState == kRaceFinished) {
        game.FinishReplay();
    } else {
        game.KeepFinishedReplay();
    }
    game.replayRecorder.Stop();
    if (cup_.finished()) {
        KeepRecord(game);
        return false;
    }
    const CupVillage& village = *cup_.Village();
    RgbImage map;
    const BmpResult read = ReadBmpFile(village.path.c_str(), map);
    if (read != BmpResult::Ok) {
        // It was read when the cup began: gone or broken since, the cup cannot go on.
        std::fprintf(stderr, "trolvan: the cup ends: %s can no longer be read\n",
                     village.path.c_str());
        cup_.End();
        return false;
    }
    // As the game's setup makes a race, on the clock as it stands now.
    RaceSetup setup;
    setup.seed = ClockMilliseconds();
    setup.options = RaceOptionsOf(game.race);
    setup.startNow = ClockSeconds();
    game.InstallRace(&map, setup);
    game.controls.Start();
    if (game.replayRecorder.Open()) {
        game.replayRecorder.Begin(game.replayHeader, game.race);
    }
    // The records as the cup's earlier races left them, for this village.
    game.trial.watch.Begin(game.trial.records.Find(game.replayHeader.mapDigest));
    return true;
}

void CupRace::KeepRecord(Game& game) {
    if (game.trial.keepRecords == 0) {
        return;
    }
    char date[16];
    TodayAsRecordDate(date, sizeof date);
    std::string why;
    // The player's own points are the cup's record, whoever won.
    if (!KeepCupPoints(game.trial.recordsPath, cup_.ListDigest(), cup_.points(0), cup_.raceCount(),
                       date, why) &&
        !why.empty()) {
        std::fprintf(stderr, "trolvan: the cup's record was not kept: %s\n", why.c_str());
    }
}
