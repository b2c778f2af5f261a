// The one whole-file reader: the size limit at its edge, missing and empty files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/file.h"

TEST(WholeFile, ReadsUpToTheLimitAndRefusesBeyondIt) {
    const std::string path = "test_core_file.bin";
    struct Case {
        size_t size, limit;
        FileReadResult result;
    };
    const Case cases[] = {
        {0, 16, FileReadResult::Ok},        {16, 16, FileReadResult::Ok},
        {17, 16, FileReadResult::TooLarge}, {1, 0, FileReadResult::TooLarge},
        {4000, 4096, FileReadResult::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, limit " << c.limit);
        std::vector<uint8_t> written(c.size);
        for (size_t i = 0; i < c.size; ++i)
            written[i] = static_cast<uint8_t>(i * 7 + 1);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!written.empty())
            std::fwrite(written.data(), 1, written.size(), f);
        std::fclose(f);

        std::vector<uint8_t> bytes = {9, 9, 9}; // whatever was there goes
        EXPECT_EQ(ReadWholeFile(path.c_str(), c.limit, bytes), c.result);
        if (c.result == FileReadResult::Ok)
            EXPECT_EQ(bytes, written);
        else
            EXPECT_TRUE(bytes.empty());
    }
    std::remove(path.c_str());

    std::vector<uint8_t> bytes = {1};
    EXPECT_EQ(ReadWholeFile(path.c_str(), 16, bytes), FileReadResult::CannotOpen);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ReadWholeFile(nullptr, 16, bytes), FileReadResult::CannotOpen);
    // A folder opens on some systems but is never read as a file.
    EXPECT_NE(ReadWholeFile(".", 16, bytes), FileReadResult::Ok);
    EXPECT_TRUE(bytes.empty());
}
