// The records of the villages where the launcher shows them: the Village dialog's rows and
// File > Watch Best Race.
#pragma once

#include <cstdint>
#include <string>

#include "replay/records.h"

// The player's records, none when there is no file or it cannot be read.
Records ReadPlayerRecords();
// The full path of the replay of this village's best race, when the records name one. False,
// with why in the player's words, when there is none.
bool BestRaceReplay(const Records& records, uint64_t mapDigest, char* out, std::string& why);
