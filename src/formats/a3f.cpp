// The A3F model format: parser, writer, the texture-name check and the shape of a model.
#include "formats/a3f.h"

#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "core/file.h"
#include "core/media.h"
#include "platform/system.h"

namespace {

// Little-endian cursor over a byte buffer; every read says whether the bytes were there.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    // Unsigned, so it relies on pos never passing size: every move of pos has to follow a check of
    // the bytes left.
    size_t Left() const { return size - pos; }
    bool U32(uint32_t& v) {
        if (Left() < 4)
            return false;
        const uint8_t* p = data + pos;
        // Put together byte by byte, so the result does not depend on the machine's byte order: 01
        // 02 00 00 gives 513.
        v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
            (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        pos += 4;
        return true;
    }
    bool I32(int32_t& v) {
        uint32_t u;
        if (!U32(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool Floats(float* out, int n) {
        for (int i = 0; i < n; ++i) {
            uint32_t u;
            if (!U32(u))
                return false;
            std::memcpy(&out[i], &u, 4);
        }
        return true;
    }
};

void PutFloats(std::vector<uint8_t>& out, const float* v, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t u;
        std::memcpy(&u, &v[i], 4);
        AppendLe32(out, u);
    }
}

// The game's largest model is a few hundred kilobytes; anything far beyond is not a model.
constexpr size_t kA3fMaxFileSize = 64L << 20;

size_t VertexSize(uint32_t flags) {
    // The position is always there; texture coordinates and a normal make it 12 + 8 + 12 = 32
    // bytes. These sizes must match the fields that ParseA3f reads and EncodeA3f writes.
    return 12 + ((flags & kA3fColour) ? 16 : 0) + ((flags & kA3fTexCoord) ? 8 : 0) +
           ((flags & kA3fNormal) ? 12 : 0);
}

} // namespace

A3fResult ParseA3f(const uint8_t* data, size_t size, A3fFile& out) {
    out = A3fFile{};
    if (data == nullptr)
        return A3fResult::Truncated;
    Reader in{data, size};
    // Filled apart from out and moved there at the end, so a failed parse leaves out at its
    // defaults.
    A3fFile file;
    uint32_t triangleCount = 0;
    if (!in.I32(file.headerWord) || !in.Floats(file.placement.m, 16) || !in.U32(triangleCount) ||
        !in.U32(file.flags))
        return A3fResult::Truncated;

    // The vertex records and the 9-byte trailer must be there before anything is allocated.
    const uint64_t vertexCount = static_cast<uint64_t>(triangleCount) * 3;
    // In 64 bits even the largest count cannot overflow: 3 * (2^32 - 1) records of at most 48
    // bytes are about 6.2e11.
    const uint64_t recordBytes = vertexCount * VertexSize(file.flags);
    if (recordBytes + 9 > in.Left())
        return A3fResult::Truncated;

    file.vertices.resize(static_cast<size_t>(vertexCount));
    // The check above covers these reads and the two words after them, so their results need no
    // test.
    for (A3fVertex& v : file.vertices) {
        if (file.flags & kA3fColour)
            in.Floats(v.colour, 4);
        if (file.flags & kA3fTexCoord)
            in.Floats(v.texCoord, 2);
        if (file.flags & kA3fNormal)
            in.Floats(v.normal, 3);
        in.Floats(v.position, 3);
    }
    in.I32(file.alphaMode);
    in.I32(file.trailerWord);
    const uint8_t nameLength = data[in.pos++];
    // The name's bytes are not part of the 9 checked above; its length is known only now. Bytes
    // after the name are ignored.
    if (nameLength > in.Left())
        return A3fResult::Truncated;
    file.textureName.assign(reinterpret_cast<const char*>(data + in.pos), nameLength);
    out = std::move(file);
    return A3fResult::Ok;
}

std::vector<uint8_t> EncodeA3f(const A3fFile& file) {
    // Whole triangles only: 7 vertices give a count of 2, and the seventh is not written.
    const uint32_t triangleCount = static_cast<uint32_t>(file.vertices.size() / 3);
    // The length is stored in one byte, so a longer name is cut to 255 bytes.
    const size_t nameLength = file.textureName.size() < 255 ? file.textureName.size() : 255;
    std::vector<uint8_t> out;
    // 85 is the 76 bytes before the vertices (4 + 64 + 4 + 4) and the 9 after them.
    out.reserve(85 + triangleCount * 3 * VertexSize(file.flags) + nameLength);
    AppendLe32(out, static_cast<uint32_t>(file.headerWord));
    PutFloats(out, file.placement.m, 16);
    AppendLe32(out, triangleCount);
    AppendLe32(out, file.flags);
    for (size_t i = 0; i < static_cast<size_t>(triangleCount) * 3; ++i) {
        const A3fVertex& v = file.vertices[i];
        if (file.flags & kA3fColour)
            PutFloats(out, v.colour, 4);
        if (file.flags & kA3fTexCoord)
            PutFloats(out, v.texCoord, 2);
        if (file.flags & kA3fNormal)
            PutFloats(out, v.normal, 3);
        PutFloats(out, v.position, 3);
    }
    AppendLe32(out, static_cast<uint32_t>(file.alphaMode));
    AppendLe32(out, static_cast<uint32_t>(file.trailerWord));
    out.push_back(static_cast<uint8_t>(nameLength));
    out.insert(out.end(), file.textureName.begin(), file.textureName.begin() + nameLength);
    return out;
}

bool WriteA3fFile(const char* path, const A3fFile& file) {
    if (path == nullptr)
        return false;
    std::vector<uint8_t> bytes = EncodeA3f(file);
    std::FILE* f = plat::OpenFile(path, "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs after a short write too.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool IsBareFileName(const std::string& name) {
    if (name.empty())
        return false;
    // The explicit length 4 takes in the zero byte, at which the literal would otherwise end.
    if (name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos)
        return false;
    return name.find("..") == std::string::npos;
}

A3fShape ShapeOfA3f(const A3fFile& file) {
    A3fShape shape;
    shape.placement = file.placement;
    Vec3 low{1000, 1000, 1000};
    Vec3 high{-1000, -1000, -1000};
    for (const A3fVertex& v : file.vertices) {
        const float x = v.position[0], y = v.position[1], z = v.position[2];
        // No else between the two ends: the first vertex has to set both low and high.
        if (x < low.x)
            low.x = x;
        if (y < low.y)
            low.y = y;
        if (z < low.z)
            low.z = z;
        if (x > high.x)
            high.x = x;
        if (y > high.y)
            high.y = y;
        if (z > high.z)
            high.z = z;
    }
    shape.boundsMin = low;
    shape.boundsMax = high;

    // Only the two horizontal corners count; the collision test compares squares.
    shape.radiusSq = high.x * high.x + high.z * high.z;
    // With high at x 2, z 1 and low at x -3, z -1 the squares are 5 and 10, and 10 is kept.
    const float lowSq = low.x * low.x + low.z * low.z;
    if (shape.radiusSq < lowSq)
        shape.radiusSq = lowSq;

    return shape;
}

bool ReadModelFile(const char* fileName, A3fFile& file) {
    char path[kPathCapacity];
    std::vector<uint8_t> bytes;
    if (fileName == nullptr || !MakeMediaPath(path, fileName) ||
        ReadWholeFile(path, kA3fMaxFileSize, bytes) != FileReadResult::Ok)
        return false;
    // An empty file ends here too, as Truncated. A failed parse resets file, while the failures
    // above leave it as it was.
    return ParseA3f(bytes.data(), bytes.size(), file) == A3fResult::Ok;
}
