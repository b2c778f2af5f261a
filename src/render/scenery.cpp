// World-space lists of the village's fixed pieces.
#include "render/scenery.h"

#include "core/a3f.h"
#include "core/matrix.h"
#include "platform/gl.h"

namespace {

// The normal matrix of an affine placement: the transpose of the inverse of its 3 x 3 part,
// as the renderer applies it to a placed model's normals (they are not normalised after).
void NormalMatrix(const Matrix4& m, float out[9]) {
    const double a = m[0], b = m[4], c = m[8];
    const double d = m[1], e = m[5], f = m[9];
    const double g = m[2], h = m[6], i = m[10];
    const double co[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                          b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
    const double det = a * co[0] + b * co[1] + c * co[2];
    const double s = det != 0 ? 1 / det : 0;
    // Row r of the inverse's transpose is row r of the cofactors over the determinant.
    for (int k = 0; k < 9; ++k)
        out[k] = static_cast<float>(co[k] * s);
}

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
    firstList = glGenLists(kBatchCapacity);
    if (firstList == 0)
        return false;
    originX = lowX;
    originZ = lowZ;
    const float spanX = highX - lowX, spanZ = highZ - lowZ;
    cellX = spanX > 0 ? spanX / kRegionsPerSide : 1;
    cellZ = spanZ > 0 ? spanZ / kRegionsPerSide : 1;
    built = true;
    return true;
}

void Scenery::Add(SceneryKind kind, const Model& model, const char* fileName,
                  const Matrix4* placements, int count) {
    const int k = static_cast<int>(kind);
    kindFirst[k] = batchCount;
    kindCount[k] = 0;
    models[k] = &model;
    A3fFile file;
    if (!built || model.loaded == 0 || count <= 0 || !ReadModelFile(fileName, file))
        return;

    auto regionOf = [&](const Matrix4& p) {
        int cx = static_cast<int>((p[12] - originX) / cellX);
        int cz = static_cast<int>((p[14] - originZ) / cellZ);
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
        batch.list = firstList + static_cast<uint32_t>(batchCount);
        batch.low = {1e30f, 1e30f, 1e30f};
        batch.high = {-1e30f, -1e30f, -1e30f};
        glNewList(batch.list, GL_COMPILE);
        glBegin(GL_TRIANGLES);
        glColor3f(1, 1, 1);
        for (int n = 0; n < count; ++n) {
            const Matrix4& p = placements[n];
            if (regionOf(p) != region)
                continue;
            float nm[9];
            NormalMatrix(p, nm);
            for (int corner = 0; corner < 8; ++corner) {
                const Vec3 c{(corner & 1) ? model.boundsMax.x : model.boundsMin.x,
                             (corner & 2) ? model.boundsMax.y : model.boundsMin.y,
                             (corner & 4) ? model.boundsMax.z : model.boundsMin.z};
                Vec3 w;
                TransformPoint(w, p, c);
                Widen(batch.low, batch.high, w);
            }
            for (const A3fVertex& v : file.vertices) {
                if (file.flags & kA3fColour)
                    glColor4f(v.colour[0], v.colour[1], v.colour[2], v.colour[3]);
                if (file.flags & kA3fTexCoord)
                    glTexCoord2f(v.texCoord[0], v.texCoord[1]);
                if (file.flags & kA3fNormal) {
                    const float* q = v.normal;
                    glNormal3f(nm[0] * q[0] + nm[1] * q[1] + nm[2] * q[2],
                               nm[3] * q[0] + nm[4] * q[1] + nm[5] * q[2],
                               nm[6] * q[0] + nm[7] * q[1] + nm[8] * q[2]);
                }
                Vec3 w;
                TransformPoint(w, p, Vec3{v.position[0], v.position[1], v.position[2]});
                glVertex3f(w.x, w.y, w.z);
            }
        }
        glEnd();
        glEndList();
        ++batchCount;
        ++kindCount[k];
    }
}

void Scenery::Release() {
    if (firstList != 0)
        glDeleteLists(firstList, kBatchCapacity);
    firstList = 0;
    batchCount = 0;
    for (int k = 0; k < kSceneryKindCount; ++k) {
        kindFirst[k] = 0;
        kindCount[k] = 0;
        models[k] = nullptr;
    }
    built = false;
}
