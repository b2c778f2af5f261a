// Batches of the village's fixed pieces, by region.
#include "render/scenery.h"

#include "core/matrix.h"
#include "platform/gl.h"

namespace {

// Sorts the placed copies of each model into a 4 x 4 grid on the ground and writes them, already
// transformed, into one shared vertex array. Begin has to come first, since it empties the arrays
// and sets the grid that Add sorts by. Each Add then appends its batches behind those of earlier
// kinds, and DrawBatch hands one batch's run to DrawMesh.
void Widen(Vec3& low, Vec3& high, const Vec3& p) {
    low.x = p.x < low.x ? p.x : low.x;
    low.y = p.y < low.y ? p.y : low.y;
    low.z = p.z < low.z ? p.z : low.z;
    high.x = p.x > high.x ? p.x : high.x;
    high.y = p.y > high.y ? p.y : high.y;
    high.z = p.z > high.z ? p.z : high.z;
}

} // namespace

bool Scenery::Begin(float lowX, float lowZ, float highX, float highZ) {
    Release();
    originX = lowX;
    originZ = lowZ;
    const float spanX = highX - lowX, spanZ = highZ - lowZ;
    // An extent of zero gets a cell size of 1, which keeps the division in Add defined.
    cellX = spanX > 0 ? spanX / kRegionsPerSide : 1;
    cellZ = spanZ > 0 ? spanZ / kRegionsPerSide : 1;
    built = true;
    return true;
}

void Scenery::Add(SceneryKind kind, const Model& model, const Matrix4* placements, int count) {
    const int k = static_cast<int>(kind);
    // Set before the early return, so that a kind with nothing to draw still has a valid, empty
    // range.
    kindFirst[k] = batchCount;
    kindCount[k] = 0;
    // Only the address is kept, so the model must outlive its use here.
    models[k] = &model;
    if (!built || model.loaded == 0 || model.VertexCount() == 0 || count <= 0)
        return;
    const Mesh& mesh = *model.mesh;

    auto regionOf = [&](const Matrix4& p) {
        // A copy belongs to the one region that holds its origin, even if its triangles reach over
        // the border.
        int cx = static_cast<int>((p[12] - originX) / cellX);
        int cz = static_cast<int>((p[14] - originZ) / cellZ);
        // A copy on the far edge needs this: with a span of 100 the cell is 25, and 100 / 25 gives
        // 4, which becomes 3.
        cx = cx < 0 ? 0 : (cx >= kRegionsPerSide ? kRegionsPerSide - 1 : cx);
        cz = cz < 0 ? 0 : (cz >= kRegionsPerSide ? kRegionsPerSide - 1 : cz);
        return cz * kRegionsPerSide + cx;
    };
    for (int region = 0; region < kRegions && batchCount < kBatchCapacity; ++region) {
        bool any = false;
        for (int n = 0; n < count && !any; ++n)
            any = regionOf(placements[n]) == region;
        if (!any)
            continue;
        SceneryBatch& batch = batches[batchCount];
        // An index stays right when the vector grows and moves its storage.
        batch.first = static_cast<int>(vertices.size());
        batch.low = {1e30f, 1e30f, 1e30f};
        batch.high = {-1e30f, -1e30f, -1e30f};
        for (int n = 0; n < count; ++n) {
            const Matrix4& p = placements[n];
            if (regionOf(p) != region)
                continue;
            // The bits of corner pick the sides: 5 takes maximum x, minimum y and maximum z. A
            // rotation can make any of the eight the outermost.
            for (int corner = 0; corner < 8; ++corner) {
                const Vec3 c{(corner & 1) ? model.boundsMax.x : model.boundsMin.x,
                             (corner & 2) ? model.boundsMax.y : model.boundsMin.y,
                             (corner & 4) ? model.boundsMax.z : model.boundsMin.z};
                Vec3 w;
                TransformPoint(w, p, c);
                Widen(batch.low, batch.high, w);
            }
            for (const MeshVertex& v : mesh)
                vertices.push_back(PlaceVertex(p, v));
        }
        batch.count = static_cast<int>(vertices.size()) - batch.first;
        ++batchCount;
        ++kindCount[k];
    }
}

void Scenery::DrawBatch(int b) const {
    const SceneryBatch& batch = batches[b];
    if (batch.count <= 0)
        return;
    // Each run from its own start: a renderer that copies client arrays into a buffer of its
    // own then copies this run alone, not every vertex before it.
    DrawMesh(&vertices[static_cast<size_t>(batch.first)], batch.count);
}

void Scenery::Release() {
    vertices.clear();
    batchCount = 0;
    for (int k = 0; k < kSceneryKindCount; ++k) {
        kindFirst[k] = 0;
        kindCount[k] = 0;
        models[k] = nullptr;
    }
    built = false;
}
