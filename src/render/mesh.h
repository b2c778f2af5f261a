// A model's triangles as the vertex arrays GL draws from: position, normal, texture
// coordinate and colour of each vertex side by side, built once when the model loads.
#pragma once

#include <cstdint>
#include <vector>

#include "core/types.h"

struct A3fFile;

// One interleaved stride for every attribute: a renderer that has to copy client arrays
// into its own buffers then takes the whole run in one piece.
struct MeshVertex {
    float position[3];
    float normal[3];
    float texCoord[2];
    float colour[4];
};

using Mesh = std::vector<MeshVertex>;

// Every vertex gets every attribute: what the file leaves out is white, untextured (0, 0) and
// facing +z, so that no value is carried over from whatever was drawn before.
Mesh MeshOfA3f(const A3fFile& file);

// The vertex of v placed by the placement, as GL places it for the modelview matrix: the
// position by the matrix, the normal by its inverse transpose and not renormalised.
MeshVertex PlaceVertex(const Matrix4& placement, const MeshVertex& v);

// A pass of mesh draws keeps GL's four arrays enabled from BeginMeshPass to EndMeshPass, and
// points them anew only when the next mesh is another: the copies of one model then cost a
// draw each. Nothing else may set the arrays during a pass.
void BeginMeshPass();
void EndMeshPass();
// The triangles of count vertices. Outside a pass the arrays are enabled for this draw alone.
void DrawMesh(const MeshVertex* vertices, int count);
