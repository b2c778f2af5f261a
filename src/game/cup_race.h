// A cup raced in one window: the player's race against the computer round each village of the
// list in turn. Each race is scored in the frame it is won; its result pause shows the table on
// the result board; when the pause is over the next village's race takes its place, and after
// the last one the player's points go into the records and the cup is over. R restarts the
// current race as in any race; every race is kept as a replay.
#pragma once

#include <vector>

#include "game/cup.h"
#include "game/session.h"
#include "hud/hud.h"

class CupRace : public LocalRace {
public:
    // Before the game's setup, which then races the first village: false for an empty list.
    bool Begin(std::vector<CupVillage> villages);
    bool active() const { return cup_.active(); }
    const Cup& cup() const { return cup_; }
    // The map of the race being run (or to run first).
    const char* villageMap() const;
    // At the game's setup: the table is shown on the result board whatever the race
    // information's setting, since the panel's one line cannot hold its rows.
    void Start(Game& game);

    void Stepped(Game& game, const FrameInputs& in, int32_t stateBefore) override;
    bool ShowsUnmoved(Game& game, int framesRun) override;

    // Once the race is scored: the next village's race in its place, on the same window and
    // clock, or at the end of the cup its record kept (then false). The game goes on when the
    // result pause is over; a harness may go on at the finish.
    bool Advance(Game& game);
    bool scored() const { return scored_; }
    // The table after the race just scored, for the result board; nullptr before it.
    const CupTableReadings* table() const { return scored_ ? &table_ : nullptr; }

private:
    void KeepRecord(Game& game);

    Cup cup_;
    CupTableReadings table_;
    bool scored_ = false;
    bool pauseOver_ = false;
};
