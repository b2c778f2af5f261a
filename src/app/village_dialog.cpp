// File > Village...: every village with the checker's picture, its corners and lap, a page
// of rows at a time, with its best lap and best race; one that cannot be raced shows why and
// cannot be chosen. Each may be ticked for the cup, which races the ticked ones in the list's
// order.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cup_play.h"
#include "app/shell.h"
#include "app/village_records.h"
#include "resources/resources.h"
#include "village/village_map.h"
#include "village/villages.h"

namespace {

std::vector<VillageEntry> villages;
Records records;
// Each village's map digest, the records' name of it, read when its row is first shown.
std::vector<uint64_t> digests;
std::vector<uint8_t> digestRead; // 0: not yet, 1: read, 2: cannot be read
int firstRow = 0;

// "Best lap ... on ..., best race ... on ...", or why there are none.
std::string RecordsLine(size_t i) {
    if (digestRead[i] == 0) {
        digestRead[i] = VillageMapDigest(villages[i].path.c_str(), digests[i]) ? 1 : 2;
    }
    char line[160];
    FormatVillageRecords(digestRead[i] == 1 ? records.Find(digests[i]) : nullptr, line,
                         sizeof line);
    return line;
}
int selected = -1;
std::vector<uint8_t> inCup; // by village: ticked for the cup

void ShowPage(plat::Dialog* dialog) {
    const int count = static_cast<int>(villages.size());
    for (int row = 0; row < kVillageRows; ++row) {
        const int i = firstRow + row;
        const bool shown = i < count;
        for (int base : {kControlVillagePicture, kControlVillageChoice, kControlVillageCup,
                         kControlVillageFigures, kControlVillageAbout})
            plat::ShowDialogItem(dialog, base + row, shown);
        if (!shown) {
            plat::SetDialogItemPicture(dialog, kControlVillagePicture + row, nullptr, 0, 0);
            plat::CheckDialogButton(dialog, kControlVillageChoice + row, false);
            plat::CheckDialogButton(dialog, kControlVillageCup + row, false);
            continue;
        }
        const VillageEntry& v = villages[static_cast<size_t>(i)];
        // A file that is no map gets the checker's grey of "no picture here".
        static const std::vector<uint8_t> blank(
            static_cast<size_t>(kVillagePictureSize) * kVillagePictureSize * 3, 0x60);
        const bool drawn = !v.picture.rgb.empty();
        plat::SetDialogItemPicture(dialog, kControlVillagePicture + row,
                                   drawn ? v.picture.rgb.data() : blank.data(),
                                   drawn ? v.picture.width : kVillagePictureSize,
                                   drawn ? v.picture.height : kVillagePictureSize);
        plat::SetDialogItemText(dialog, kControlVillageChoice + row, v.name.c_str());
        char figures[400];
        if (v.ok)
            std::snprintf(figures, sizeof(figures), "%d corners, a lap of %.0f units\n%s",
                          v.corners, v.lapLength, RecordsLine(static_cast<size_t>(i)).c_str());
        else
            std::snprintf(figures, sizeof(figures), "Cannot be raced: %s", v.reason.c_str());
        plat::SetDialogItemText(dialog, kControlVillageFigures + row, figures);
        const std::string about = v.shipped ? v.description : "Painted: " + v.path;
        plat::SetDialogItemText(dialog, kControlVillageAbout + row, about.c_str());
        plat::EnableDialogItem(dialog, kControlVillageChoice + row, v.ok);
        plat::CheckDialogButton(dialog, kControlVillageChoice + row, i == selected);
        plat::EnableDialogItem(dialog, kControlVillageCup + row, v.ok);
        plat::CheckDialogButton(dialog, kControlVillageCup + row,
                                v.ok && inCup[static_cast<size_t>(i)] != 0);
    }
    char page[80];
    std::snprintf(page, sizeof(page), "%d to %d of %d", count ? firstRow + 1 : 0,
                  firstRow + kVillageRows < count ? firstRow + kVillageRows : count, count);
    plat::SetDialogItemText(dialog, kControlVillagePage, page);
    plat::EnableDialogItem(dialog, kControlVillagePrevious, firstRow > 0);
    plat::EnableDialogItem(dialog, kControlVillageNext, firstRow + kVillageRows < count);
}

void Close(plat::Dialog* dialog, int result) {
    for (int row = 0; row < kVillageRows; ++row)
        plat::SetDialogItemPicture(dialog, kControlVillagePicture + row, nullptr, 0, 0);
    villages.clear();
    records = Records{};
    plat::EndDialog(dialog, result);
}

} // namespace

void VillageDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int id) {
    if (kind == plat::DialogEventKind::Init) {
        GameFolders folders;
        CurrentGameFolders(folders);
        villages = ListVillages(folders, true);
        records = ReadPlayerRecords();
        digests.assign(villages.size(), 0);
        digestRead.assign(villages.size(), 0);
        selected = -1;
        const std::vector<std::string> cupNames = ChosenCupNames();
        inCup.assign(villages.size(), 0);
        for (size_t i = 0; i < villages.size(); ++i)
            inCup[i] =
                std::find(cupNames.begin(), cupNames.end(), villages[i].name) != cupNames.end();
        for (size_t i = 0; i < villages.size(); ++i)
            if (villages[i].ok && villages[i].name == ChosenVillageName()) {
                selected = static_cast<int>(i);
                break;
            }
        firstRow = selected < 0 ? 0 : selected / kVillageRows * kVillageRows;
        ShowPage(dialog);
        return;
    }
    if (id >= kControlVillageChoice && id < kControlVillageChoice + kVillageRows) {
        const int i = firstRow + id - kControlVillageChoice;
        if (i < static_cast<int>(villages.size()) && villages[static_cast<size_t>(i)].ok)
            selected = i;
        ShowPage(dialog); // each choice is a group of its own: the others are unchecked here
        return;
    }
    if (id >= kControlVillageCup && id < kControlVillageCup + kVillageRows) {
        const size_t i = static_cast<size_t>(firstRow + id - kControlVillageCup);
        if (i < villages.size() && villages[i].ok)
            inCup[i] = inCup[i] != 0 ? 0 : 1;
        ShowPage(dialog);
        return;
    }
    switch (id) {
    case kControlVillagePrevious:
        firstRow = firstRow >= kVillageRows ? firstRow - kVillageRows : 0;
        ShowPage(dialog);
        return;
    case kControlVillageNext:
        if (firstRow + kVillageRows < static_cast<int>(villages.size()))
            firstRow += kVillageRows;
        ShowPage(dialog);
        return;
    case kControlVillageOk:
        if (selected >= 0 && selected < static_cast<int>(villages.size()))
            SetChosenVillage(villages[static_cast<size_t>(selected)], true);
        {
            std::vector<std::string> cupNames;
            for (size_t i = 0; i < villages.size(); ++i)
                if (villages[i].ok && inCup[i] != 0)
                    cupNames.push_back(villages[i].name);
            SaveCupNames(cupNames); // none ticked: the cup races the shipped three
        }
        Close(dialog, kControlVillageOk);
        return;
    case kControlVillageCancel:
    case plat::kDialogCancel: // Escape and the close box
        Close(dialog, kControlVillageCancel);
        return;
    default:
        return;
    }
}
