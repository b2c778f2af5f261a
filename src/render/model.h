// A3F models and Model objects.
#pragma once

#include <cstdint>
#include <memory>

#include "core/types.h"
#include "formats/a3f.h"
#include "render/mesh.h"

struct Model {
    Matrix4 matrix;
    Vec3 position;
    Vec3 rotation;
    Vec3 boundsMin;
    Vec3 boundsMax;
    float radiusSq = 0;
    // The triangles, shared by the copies of a Model (the vans); empty until loaded.
    std::shared_ptr<const Mesh> mesh;
    uint32_t texture = 0;
    bool blend = false;
    int32_t alphaMode = 0;
    int32_t loaded = 0;

    void Load(const char* fileName);
    // Placement and footprint only, without GL: for runs that simulate and never draw.
    bool LoadShape(const char* fileName);
    void TakeShape(const struct A3fFile& file);
    void CopyFrom(const Model& source, const char* textureName);
    // The vertices drawn: none without a mesh.
    int VertexCount() const { return mesh ? static_cast<int>(mesh->size()) : 0; }
    void Draw() const;
    void Release();
};
