// The help page a player opens from the launcher names every item of the launcher's menu,
// as "File > Start" in bold, so that nothing the menu offers is missing from it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "resources/resources.h"

namespace {

TEST(HelpPage, NamesEveryItemOfTheLaunchersMenu) {
    std::ifstream file("game-media/help.htm", std::ios::binary);
    ASSERT_TRUE(file) << "no help page in game-media";
    std::stringstream text;
    text << file.rdbuf();
    const std::string page = text.str();
    int named = 0;
    for (int i = 0; i < kLauncherMenu.itemCount; ++i) {
        const MenuItemResource& item = kLauncherMenu.items[i];
        if (item.text == nullptr) {
            continue;
        }
        std::string shown;
        for (const char* c = item.text; *c; ++c) {
            if (*c != '&') {
                shown += *c;
            }
        }
        std::string popup;
        for (const char* c = kLauncherMenu.popups[item.popup]; *c; ++c) {
            if (*c != '&') {
                popup += *c;
            }
        }
        const std::string wanted = "<b>" + popup + " &gt; " + shown + "</b>";
        EXPECT_NE(page.find(wanted), std::string::npos) << "the help page lacks " << wanted;
        ++named;
    }
    EXPECT_GT(named, 0);
}

} // namespace
