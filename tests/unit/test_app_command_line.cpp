// The command line: an option the game does not know ends it with code 2 before anything
// opens, and --help and --version answer and end it with 0 (on Windows in a box, not asked
// here).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell.h"

namespace {

struct Outcome {
    bool ended;
    int code;
    std::string said; // on standard output
    std::string told; // on standard error
};

Outcome RunWith(std::initializer_list<const char*> args) {
    std::vector<const char*> argv(args);
    int code = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool ended = RunCommandLine(static_cast<int>(argv.size()), argv.data(), code);
    std::string said = testing::internal::GetCapturedStdout();
    std::string told = testing::internal::GetCapturedStderr();
    return {ended, code, said, told};
}

TEST(CommandLine, UnknownOptionsEndItInOneLine) {
    for (const Outcome& o : {RunWith({"--display", ":3"}), RunWith({"--host", "42000", "--colour"}),
                             RunWith({"-x"})}) {
        EXPECT_TRUE(o.ended);
        EXPECT_EQ(o.code, 2);
        EXPECT_EQ(o.told.find("trolvan: unknown option"), 0u) << o.told;
        EXPECT_EQ(o.told.find('\n'), o.told.size() - 1) << "one line: " << o.told;
    }
}

#ifndef _WIN32
TEST(CommandLine, HelpAndVersionAnswerAndEnd) {
    for (const char* help : {"--help", "-h"}) {
        const Outcome o = RunWith({help});
        EXPECT_TRUE(o.ended);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.said.find("usage: trolvan"), 0u) << o.said;
        EXPECT_NE(o.said.find("--code WORD"), std::string::npos);
    }
    const Outcome v = RunWith({"--version"});
    EXPECT_TRUE(v.ended);
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.said, "Trolvan Races 1.0.0\n");
    // A value is the option's, even when it looks like an option.
    const Outcome named = RunWith({"--name", "--bogus", "--help"});
    EXPECT_EQ(named.code, 0);
    EXPECT_TRUE(named.told.empty()) << named.told;
}
#endif

} // namespace
