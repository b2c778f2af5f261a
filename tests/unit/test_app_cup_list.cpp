// The cup's villages as settings.txt keeps them: names in order, comma separated, never more
// than a setting's value holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cup_play.h"
#include "core/settings.h"

TEST(CupList, TheNamesGoIntoOneSettingAndComeBackInTheirOrder) {
    using Names = std::vector<std::string>;
    struct Case {
        Names names;
        const char* text;
        Names back;
    } cases[] = {
        {{"Market", "Lowland"}, "Market,Lowland", {"Market", "Lowland"}},
        {{"Painted six", "Riverside"}, "Painted six,Riverside", {"Painted six", "Riverside"}},
        // A comma in a name would split it: such a name stays out, as an empty one does.
        {{"Lowland", "North, south", "", "Market"}, "Lowland,Market", {"Lowland", "Market"}},
        {{}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JoinCupNames(c.names), c.text);
        EXPECT_EQ(SplitCupNames(c.text), c.back);
    }
    // What another hand wrote: empty names between the commas count for nothing.
    EXPECT_EQ(SplitCupNames(",Lowland,,Market,"), (Names{"Lowland", "Market"}));
    EXPECT_EQ(SplitCupNames(","), Names{});
}

TEST(CupList, ALongListIsCutAtTheLastWholeNameThatFits) {
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) {
        names.push_back(std::string(30, static_cast<char>('a' + i)));
    }
    const std::string text = JoinCupNames(names);
    ASSERT_LE(text.size(), kSettingValueMaxBytes);
    const std::vector<std::string> back = SplitCupNames(text);
    // 8 names of 30 and 7 commas are 247 bytes; a ninth would not fit.
    ASSERT_EQ(back.size(), 8u);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i], names[i]);
    }
}
