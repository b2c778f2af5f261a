// The A3F model format: the file's contents, its parser and writer, and the shape the game
// takes from it. No GL: the race reads its footprints from the same files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

// The contents of an A3F file, as the writer takes them and the parser gives them.
struct A3fVertex {
    float colour[4] = {1, 1, 1, 1};
    float texCoord[2] = {};
    float normal[3] = {};
    float position[3] = {};
};

struct A3fFile {
    int32_t headerWord = 0;
    Matrix4 placement;
    uint32_t flags = 0;              // 1 colour, 2 texture coordinate, 4 normal
    std::vector<A3fVertex> vertices; // three per triangle
    int32_t alphaMode = 0;
    int32_t trailerWord = 0;
    std::string textureName;
};

constexpr uint32_t kA3fColour = 1;
constexpr uint32_t kA3fTexCoord = 2;
constexpr uint32_t kA3fNormal = 4;

enum class A3fResult { Ok, CannotOpen, Truncated, Malformed };

// Parses a whole file. A file that ends early or claims more triangles than it holds is
// refused; the texture name is returned as stored (see IsBareFileName).
A3fResult ParseA3f(const uint8_t* data, size_t size, A3fFile& out);
std::vector<uint8_t> EncodeA3f(const A3fFile& file);
bool WriteA3fFile(const char* path, const A3fFile& file);

// A model file of the media folder, read and checked whole.
bool ReadModelFile(const char* fileName, A3fFile& file);

// What the game takes from a model besides its triangles: the file's placement, the bounds
// of its vertices and the square of its footprint's reach in the ground plane.
struct A3fShape {
    Matrix4 placement;
    Vec3 boundsMin;
    Vec3 boundsMax;
    float radiusSq = 0;
};
A3fShape ShapeOfA3f(const A3fFile& file);

// A texture name from a model file must be a bare file name in the media folder.
bool IsBareFileName(const std::string& name);
