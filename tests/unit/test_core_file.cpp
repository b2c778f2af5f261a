// The one whole-file reader: the size limit at its edge, missing and empty files; and the
// writers' last step, a temporary put in its file's place.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "core/file.h"
#include "test_file_support.h"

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
}

// A folder, a pipe or a device is never read nor waited on: a pipe with no writer would hold
// its reader for ever, a device would give bytes without end.
TEST(WholeFile, OnlyRegularFilesAreRead) {
    const std::filesystem::path folder = ScratchFolder("not-a-file");
    std::vector<std::string> paths = {folder.string()};
#if defined(_WIN32)
    paths.push_back("NUL");
#else
    paths.push_back("/dev/zero");
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back(fifo);
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = {1};
        EXPECT_EQ(ReadWholeFile(path.c_str(), 1 << 20, bytes), FileReadResult::NotAFile);
        EXPECT_TRUE(bytes.empty());
    }
}

// A temporary takes the old file's place only when all of it was written; otherwise the old
// file stays as it was. The temporary is gone either way.
TEST(WholeFile, ATemporaryReplacesTheFileOnlyWhenWrittenWhole) {
    const std::filesystem::path folder = ScratchFolder("commit-temporary");
    const std::string path = (folder / "records.txt").string();
    const std::string temporary = (folder / "records.txt.new").string();
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written ? "written whole" : "cut short");
        ASSERT_TRUE(WriteFileBytes(path, {1, 2, 3}));
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const uint8_t fresh[] = {7, 8};
        ASSERT_EQ(std::fwrite(fresh, 1, sizeof fresh, file), sizeof fresh);
        EXPECT_EQ(CommitTemporaryFile(file, written, temporary.c_str(), path.c_str()), written);
        const std::vector<uint8_t> expected =
            written ? std::vector<uint8_t>{7, 8} : std::vector<uint8_t>{1, 2, 3};
        EXPECT_EQ(ReadFileBytes(path), expected);
        EXPECT_FALSE(std::filesystem::exists(temporary));
    }
}
