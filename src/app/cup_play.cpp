/*
 * Turns village names into the list a cup races, and keeps the player's own choice of names in the
 * settings file. BeginCup takes the names from the command line once, if SetCommandLineCup stored
 * any request, and otherwise from ChosenCupNames. The command line's list is all or nothing, while
 * a saved list only loses the names that FindVillage refuses. Saved names travel as one
 * comma-separated value, written by JoinCupNames and read by SplitCupNames. In both routes an
 * empty list means the shipped villages.
 */
#include "app/cup_play.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/player_settings.h"
#include "app/shell.h"
#include "core/media.h"
#include "game/game.h"
#include "platform/system.h"
#include "village/shipped.h"
#include "village/villages.h"

namespace {

constexpr const char* kKeyCupVillages = "cup_villages";
// Tells a bare --cup, whose list is empty, from no --cup at all. BeginCup clears it as it takes
// the list.
bool fromCommandLine = false;
std::string commandLineNames;

} // namespace

// The first refused name ends the work, and out then holds just the villages before it, so callers
// must heed the result.
bool CupVillageList(const char* names, std::vector<CupVillage>& out, std::string& why) {
    GameFolders folders;
    CurrentGameFolders(folders);
    std::vector<std::string> list;
    if (names == nullptr || names[0] == '\0') {
        for (const ShippedVillage& v : kShippedVillages) {
            list.emplace_back(v.name);
        }
    } else {
        std::string rest = names;
        // Takes names off the front: "A,B" gives A and leaves "B", which the push after the loop
        // adds. Empty parts are kept here and go to FindVillage like the others.
        for (size_t comma; (comma = rest.find(',')) != std::string::npos;
             rest.erase(0, comma + 1)) {
            list.push_back(rest.substr(0, comma));
        }
        list.push_back(rest);
    }
    out.clear();
    for (const std::string& name : list) {
        VillageEntry village;
        if (!FindVillage(folders, name.c_str(), village, why)) {
            why = name + ": " + why;
            return false;
        }
        out.push_back(CupVillage{village.name, village.path});
    }
    return !out.empty();
}

std::string JoinCupNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (name.empty() || name.find(',') != std::string::npos) {
            continue;
        }
        // The comma counts towards the limit: 5 bytes of text and a name of 4 need 10. The first
        // name too long for the room ends the list, even if a later one would fit.
        if (text.size() + (text.empty() ? 0 : 1) + name.size() > kSettingValueMaxBytes) {
            break;
        }
        text += (text.empty() ? "" : ",") + name;
    }
    return text;
}

// Empty parts are dropped: "A,,B" gives A at 0, nothing at 2 and B at 3, then from becomes 5, past
// the size of 4, and the loop ends. An empty text gives no names.
std::vector<std::string> SplitCupNames(const std::string& text) {
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t comma = std::min(text.find(',', from), text.size());
        if (comma > from) {
            names.push_back(text.substr(from, comma - from));
        }
        from = comma + 1;
    }
    return names;
}

std::vector<std::string> ChosenCupNames() {
    GameFolders folders;
    Settings settings;
    std::vector<std::string> names;
    if (CurrentGameFolders(folders)) {
        LoadSettingsFrom(folders.settings, settings);
        for (const Settings::Line& line : settings.lines) {
            if (line.key == kKeyCupVillages) {
                names = SplitCupNames(line.value); // the last of two counts
            }
        }
    }
    // Reached with no names when there are no folders, no such line, or an empty value.
    if (names.empty()) {
        for (const ShippedVillage& v : kShippedVillages) {
            names.emplace_back(v.name);
        }
    }
    return names;
}

bool SaveCupNames(const std::vector<std::string>& names) {
    const std::string value = JoinCupNames(names);
    return ChangeSettingsFile([&value](Settings& settings) {
        bool found = false;
        // Every line with the key is rewritten, so a duplicate cannot bring back an older list
        // when ChosenCupNames reads the last one.
        for (Settings::Line& line : settings.lines) {
            if (line.key == kKeyCupVillages) {
                line.value = value;
                found = true;
            }
        }
        if (!found) {
            settings.lines.push_back(Settings::Line{kKeyCupVillages, value});
        }
    });
}

void SetCommandLineCup(const char* names) {
    fromCommandLine = true;
    // A std::string must not be built from a null pointer; the empty string stands for the shipped
    // villages in CupVillageList.
    commandLineNames = names != nullptr ? names : "";
}

bool CupFromCommandLine() {
    return fromCommandLine;
}

bool BeginCup() {
    // Tested before the command line's request is taken, so a refusal here leaves that request for
    // a later call.
    if (game.active) {
        return false;
    }
    std::vector<CupVillage> villages;
    std::string why;
    bool listed = false;
    // The command line's list is the first cup's; File > Cup after it races the ticked ones.
    if (std::exchange(fromCommandLine, false)) {
        listed = CupVillageList(commandLineNames.c_str(), villages, why);
    } else {
        // A ticked village that has gone or broken since is left out, and said so.
        GameFolders folders;
        CurrentGameFolders(folders);
        for (const std::string& name : ChosenCupNames()) {
            VillageEntry village;
            std::string whyNot;
            if (FindVillage(folders, name.c_str(), village, whyNot)) {
                villages.push_back(CupVillage{village.name, village.path});
            } else {
                std::fprintf(stderr, "trolvan: %s is left out of the cup: %s\n", name.c_str(),
                             whyNot.c_str());
                // Only the last refusal is kept, for the message box shown when no village is
                // left; standard error has them all.
                why = name + ": " + whyNot;
            }
        }
        listed = !villages.empty();
    }
    if (!listed || !game.cupRace.Begin(std::move(villages))) {
        const std::string text = "The cup cannot be raced: " + why + ".";
        plat::ShowMessageBox(text.c_str(), "Trolvan Races - cup", plat::MessageKind::Problem);
        return false;
    }
    return true;
}
