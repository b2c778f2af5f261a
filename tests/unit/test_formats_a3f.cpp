// The A3F parser and writer, on files laid out byte by byte here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/model.h"

namespace {

// Lays out A3F files in memory as little-endian bytes and checks what ParseA3f, EncodeA3f and
// IsBareFileName make of them. The builder's calls chain and append in file order, so a test reads
// as the layout does: 76 fixed bytes, the vertex records, two 32-bit words, then a name behind its
// length byte. The parse tests take such a file whole, cut it short, overstate its triangle count
// or change its flags. The write test goes the other way, through the encoder and back through the
// parser.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& F(std::initializer_list<float> values) {
        for (float f : values) {
            uint32_t u;
            // Copying the bits and passing them through U32 gives little-endian floats whatever
            // the host's own byte order.
            std::memcpy(&u, &f, 4);
            U32(u);
        }
        return *this;
    }
    Bytes& Name(const std::string& name) {
        // The length is a single byte, so a name may have at most 255 characters; no terminating
        // zero follows it.
        data.push_back(static_cast<uint8_t>(name.size()));
        data.insert(data.end(), name.begin(), name.end());
        return *this;
    }
};

// 4 + 16 * 4 + 4 + 4 = 76 bytes. Placement value i is simply i, so a value read from the wrong
// slot shows at once.
Bytes Header(uint32_t triangles, uint32_t flags) {
    Bytes b;
    b.U32(0x1234);
    for (int i = 0; i < 16; ++i)
        b.F({static_cast<float>(i)});
    return b.U32(triangles).U32(flags);
}

// One triangle with every part present: 48-byte records, colour, st, normal, position.
Bytes FullTriangle() {
    // Flags 7 turns on all three optional parts. The position differs by vertex: vertex 2 gets 2,
    // 12, 22.
    Bytes b = Header(1, 7);
    for (int v = 0; v < 3; ++v)
        b.F({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0, 1, 0, float(v), float(v) + 10, float(v) + 20});
    return b.U32(3).U32(0xBEEF).Name("tex.bmp");
}

TEST(A3fParse, AllPartsInTheirOrder) {
    Bytes b = FullTriangle();
    ASSERT_EQ(b.data.size(), 76u + 3 * 48 + 9 + 7);
    A3fFile file;
    ASSERT_EQ(ParseA3f(b.data.data(), b.data.size(), file), A3fResult::Ok);
    EXPECT_EQ(file.headerWord, 0x1234);
    EXPECT_EQ(file.placement[12], 12.0f);
    EXPECT_EQ(file.flags, 7u);
    ASSERT_EQ(file.vertices.size(), 3u);
    const A3fVertex& v = file.vertices[2];
    EXPECT_EQ(v.colour[3], 0.4f);
    EXPECT_EQ(v.texCoord[0], 0.5f);
    EXPECT_EQ(v.texCoord[1], 0.6f);
    EXPECT_EQ(v.normal[1], 1.0f);
    EXPECT_EQ(v.position[0], 2.0f);
    EXPECT_EQ(v.position[2], 22.0f);
    EXPECT_EQ(file.alphaMode, 3);
    EXPECT_EQ(file.trailerWord, 0xBEEF);
    EXPECT_EQ(file.textureName, "tex.bmp");
}

TEST(A3fParse, PositionsOnlyWithFlagsZeroAndUnknownBitsIgnored) {
    Bytes b = Header(1, 0xF8); // no known bit set: 12-byte records
    b.F({1, 2, 3, 4, 5, 6, 7, 8, 9}).U32(0).U32(0).Name("");
    A3fFile file;
    ASSERT_EQ(ParseA3f(b.data.data(), b.data.size(), file), A3fResult::Ok);
    ASSERT_EQ(file.vertices.size(), 3u);
    EXPECT_EQ(file.vertices[1].position[0], 4.0f);
    EXPECT_EQ(file.vertices[1].colour[0], 1.0f); // untouched default
    EXPECT_TRUE(file.textureName.empty());
}

TEST(A3fParse, NoTrianglesAndTrailingBytes) {
    Bytes b = Header(0, 7);
    b.U32(1).U32(0).Name("a.bmp");
    b.data.push_back(0xEE); // nothing after the name is read
    A3fFile file;
    ASSERT_EQ(ParseA3f(b.data.data(), b.data.size(), file), A3fResult::Ok);
    EXPECT_TRUE(file.vertices.empty());
    EXPECT_EQ(file.alphaMode, 1);
    EXPECT_EQ(file.textureName, "a.bmp");
}

TEST(A3fParse, EveryPrefixIsTruncated) {
    Bytes b = FullTriangle();
    for (size_t length = 0; length < b.data.size(); ++length) {
        std::vector<uint8_t> cut(b.data.begin(), b.data.begin() + length);
        A3fFile file;
        ASSERT_EQ(ParseA3f(cut.data(), cut.size(), file), A3fResult::Truncated) << length;
        // A cut inside the trailer comes after complete vertex records, yet a failed parse must
        // still hand back none of them.
        EXPECT_TRUE(file.vertices.empty());
    }
}

TEST(A3fParse, OverClaimedTriangleCountIsRefusedBeforeAllocating) {
    // A triangle takes 3 * 48 = 144 bytes here. Two need 288 where 57 remain; 0x10000000 need 9 *
    // 2^32, which wraps to 0 in 32-bit arithmetic and would slip through a size check done there.
    for (uint32_t claimed : {2u, 0x10000000u, 0xFFFFFFFFu}) {
        Bytes b = Header(claimed, 7);
        b.F({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // one record of the claimed thousands
        b.U32(0).U32(0).Name("");
        A3fFile file;
        EXPECT_EQ(ParseA3f(b.data.data(), b.data.size(), file), A3fResult::Truncated) << claimed;
    }
}

TEST(A3fWrite, EncodeParsesBackToTheSameFile) {
    A3fFile file;
    file.headerWord = 7;
    file.placement[13] = 2.5f;
    file.flags = kA3fColour | kA3fNormal;
    // Without texture coordinates a record is 12 + 16 + 12 = 40 bytes, so the whole file is 333.
    file.vertices.resize(6);
    file.vertices[4].normal[2] = -1;
    file.vertices[5].position[1] = 9;
    // A negative value has to survive the trip through a 32-bit word.
    file.alphaMode = -2;
    file.trailerWord = 11;
    file.textureName = "palm.bmp";
    std::vector<uint8_t> bytes = EncodeA3f(file);
    EXPECT_EQ(bytes.size(), 76u + 6 * (12 + 16 + 12) + 9 + 8);
    A3fFile back;
    ASSERT_EQ(ParseA3f(bytes.data(), bytes.size(), back), A3fResult::Ok);
    EXPECT_EQ(back.headerWord, 7);
    EXPECT_EQ(back.placement[13], 2.5f);
    EXPECT_EQ(back.vertices.size(), 6u);
    EXPECT_EQ(back.vertices[4].normal[2], -1.0f);
    EXPECT_EQ(back.vertices[5].position[1], 9.0f);
    EXPECT_EQ(back.alphaMode, -2);
    EXPECT_EQ(back.trailerWord, 11);
    EXPECT_EQ(back.textureName, "palm.bmp");
}

TEST(A3fTextureName, OnlyBareFileNamesPass) {
    // The last case passes its length, 10: without it the string would end at the zero byte and
    // become x.bmp, a name that is accepted.
    const struct {
        std::string name;
        bool bare;
    } cases[] = {
        {"trolva1.bmp", true},
        {"a.b.c", true},
        {"", false},
        {"../options.opt", false},
        {"..", false},
        {"sub/x.bmp", false},
        {"sub\\x.bmp", false},
        {"C:x.bmp", false},
        {"/etc/passwd", false},
        {std::string("x.bmp\0.exe", 10), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBareFileName(c.name), c.bare) << c.name;
}

} // namespace
