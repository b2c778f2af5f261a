// Interleaved vertex arrays for the models and the scenery.
#include "render/mesh.h"

#include "formats/a3f.h"
#include "platform/gl.h"

// Builds interleaved vertices from a loaded model file, transforms single vertices on the CPU and
// draws runs of them through GL's client arrays. Drawing shares two file-level variables: whether
// a pass is open, and which vertices the arrays point at. BeginMeshPass and EndMeshPass reset
// both, and DrawMesh reads them to skip state calls that would change nothing. GL reads the
// vertices from the caller's memory, so they must stay alive through the draw.
Mesh MeshOfA3f(const A3fFile& file) {
    Mesh mesh(file.vertices.size());
    for (size_t i = 0; i < file.vertices.size(); ++i) {
        const A3fVertex& a = file.vertices[i];
        MeshVertex& v = mesh[i];
        const bool coloured = (file.flags & kA3fColour) != 0;
        const bool textured = (file.flags & kA3fTexCoord) != 0;
        const bool lit = (file.flags & kA3fNormal) != 0;
        for (int k = 0; k < 4; ++k)
            v.colour[k] = coloured ? a.colour[k] : 1.0f;
        for (int k = 0; k < 2; ++k)
            v.texCoord[k] = textured ? a.texCoord[k] : 0.0f;
        for (int k = 0; k < 3; ++k) {
            v.normal[k] = lit ? a.normal[k] : (k == 2 ? 1.0f : 0.0f);
            v.position[k] = a.position[k];
        }
    }
    return mesh;
}

MeshVertex PlaceVertex(const Matrix4& placement, const MeshVertex& v) {
    const float* m = placement.m; // column-major, as GL takes it
    // Texture coordinate and colour pass through from this copy, and so does the normal if the
    // matrix cannot be inverted.
    MeshVertex out = v;
    for (int r = 0; r < 3; ++r)
        out.position[r] =
            m[r] * v.position[0] + m[4 + r] * v.position[1] + m[8 + r] * v.position[2] + m[12 + r];
    // The inverse transpose of the upper 3 x 3 is its cofactor matrix over the determinant.
    const double a[3][3] = {{m[0], m[4], m[8]}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]}};
    double cofactor[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Wrapping the indices round gives each cofactor its sign: for r = 0, c = 1 the
            // product is a[1][2] * a[2][0] - a[1][0] * a[2][2], already the negated minor.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cofactor[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
        }
    }
    const double det =
        a[0][0] * cofactor[0][0] + a[0][1] * cofactor[0][1] + a[0][2] * cofactor[0][2];
    if (det == 0)
        return out; // a flattened copy: GL's normals are undefined there too
    // Doubling x alone gives cofactor[0][0] = 1 and det = 2, so a normal of (1, 0, 0) becomes
    // (0.5, 0, 0).
    for (int r = 0; r < 3; ++r)
        out.normal[r] =
            static_cast<float>((cofactor[r][0] * v.normal[0] + cofactor[r][1] * v.normal[1] +
                                cofactor[r][2] * v.normal[2]) /
                               det);
    return out;
}

namespace {

bool inPass = false;
// Compared by address and never read through.
const MeshVertex* pointedAt = nullptr; // the arrays' vertices in this pass

void PointAt(const MeshVertex* vertices) {
    constexpr GLsizei stride = sizeof(MeshVertex);
    glVertexPointer(3, GL_FLOAT, stride, vertices->position);
    glNormalPointer(GL_FLOAT, stride, vertices->normal);
    glTexCoordPointer(2, GL_FLOAT, stride, vertices->texCoord);
    glColorPointer(4, GL_FLOAT, stride, vertices->colour);
}

void EnableArrays() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

void DisableArrays() {
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

void BeginMeshPass() {
    if (!inPass)
        EnableArrays();
    inPass = true;
    // Forgetting the address makes the first draw of a pass set the pointers, whatever set them in
    // between.
    pointedAt = nullptr;
}

void EndMeshPass() {
    if (inPass)
        DisableArrays();
    inPass = false;
    pointedAt = nullptr;
}

void DrawMesh(const MeshVertex* vertices, int count) {
    if (vertices == nullptr || count <= 0)
        return;
    if (!inPass) {
        PointAt(vertices);
        EnableArrays();
        glDrawArrays(GL_TRIANGLES, 0, count);
        DisableArrays();
        return;
    }
    if (vertices != pointedAt) {
        PointAt(vertices);
        pointedAt = vertices;
    }
    glDrawArrays(GL_TRIANGLES, 0, count);
}
