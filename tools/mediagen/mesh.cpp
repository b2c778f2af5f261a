// Mesh building: quads, boxes and prisms with counter-clockwise front faces.
#include "media.h"

namespace media {

namespace {

// Baked shading for the vertex colours: tops bright, undersides dark, so the shapes read even
// when the game draws without lights.
float FaceShade(V3 n) {
    const V3 light = Normalise(V3{-0.45f, 0.8f, -0.35f});
    const float d = Dot(n, light);
    return 0.72f + 0.28f * (d > 0 ? d : 0.35f * d);
}

} // namespace

void Mesh::Tri(V3 a, V3 b, V3 c, float sa, float ta, float sb, float tb, float sc, float tc) {
    const V3 n = Normalise(Cross(b - a, c - a));
    const float shade = shaded ? FaceShade(n) : 1.0f;
    const V3 p[3] = {a, b, c};
    const float st[3][2] = {{sa, ta}, {sb, tb}, {sc, tc}};
    for (int i = 0; i < 3; ++i) {
        A3fVertex v;
        v.colour[0] = tint.r * shade;
        v.colour[1] = tint.g * shade;
        v.colour[2] = tint.b * shade;
        v.colour[3] = 1;
        v.texCoord[0] = st[i][0];
        v.texCoord[1] = st[i][1];
        // Walls lean their normals upward a little, so the high sun of the game's light
        // still reaches the sides of things.
        const V3 lit = n.y > -0.5f ? Normalise(n + V3{0, 0.5f, 0}) : n;
        v.normal[0] = lit.x;
        v.normal[1] = lit.y;
        v.normal[2] = lit.z;
        v.position[0] = p[i].x;
        v.position[1] = p[i].y;
        v.position[2] = p[i].z;
        vertices.push_back(v);
    }
}

void Mesh::Quad(V3 a, V3 b, V3 c, V3 d, Uv uv) {
    Tri(a, b, c, uv.u0, uv.t1, uv.u1, uv.t1, uv.u1, uv.t0);
    Tri(a, c, d, uv.u0, uv.t1, uv.u1, uv.t0, uv.u0, uv.t0);
}

void Mesh::TwoSidedQuad(V3 a, V3 b, V3 c, V3 d, Uv uv) {
    Quad(a, b, c, d, uv);
    Quad(b, a, d, c, Uv{uv.u1, uv.t0, uv.u0, uv.t1});
}

void Mesh::Box(V3 lo, V3 hi, Uv side, Uv end, Uv top, Uv bottom) {
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    Quad({x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, side);   // +x
    Quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, side);   // -x
    Quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, end);    // +z
    Quad({x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, end);    // -z
    Quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, top);    // +y
    Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, bottom); // -y
}

void Mesh::Tube(V3 a, V3 b, float r0, float r1, int sides, Uv side, Uv cap, bool caps,
                float phase) {
    // Frame (e1, axis, e2) is right-handed like (x, y, z), so the rings run the same way as
    // round the y axis and the sides face outwards.
    const V3 axis = Normalise(b - a);
    const V3 helper = std::fabs(axis.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
    const V3 e2 = Normalise(Cross(helper, axis));
    const V3 e1 = Normalise(Cross(axis, e2));
    const float step = 6.2831853f / sides;
    auto at = [&](int i, V3 centre, float r) {
        const float ang = step * i + (phase < 0 ? step / 2 : phase);
        return centre + e1 * (r * std::sin(ang)) + e2 * (r * std::cos(ang));
    };
    for (int i = 0; i < sides; ++i) {
        const float s0 = side.u0 + (side.u1 - side.u0) * i / sides;
        const float s1 = side.u0 + (side.u1 - side.u0) * (i + 1) / sides;
        const Uv strip{s0, side.t0, s1, side.t1};
        if (r1 > 0)
            Quad(at(i, a, r0), at(i + 1, a, r0), at(i + 1, b, r1), at(i, b, r1), strip);
        else // a cone
            Tri(at(i, a, r0), at(i + 1, a, r0), b, s0, side.t1, s1, side.t1, (s0 + s1) / 2,
                side.t0);
        if (caps) {
            const float cu = (cap.u0 + cap.u1) / 2, ct = (cap.t0 + cap.t1) / 2;
            const float hu = (cap.u1 - cap.u0) / 2, ht = (cap.t1 - cap.t0) / 2;
            const float a0 = step * i + (phase < 0 ? step / 2 : phase), a1 = a0 + step;
            if (r1 > 0)
                Tri(b, at(i, b, r1), at(i + 1, b, r1), cu, ct, cu + hu * std::sin(a0),
                    ct + ht * std::cos(a0), cu + hu * std::sin(a1), ct + ht * std::cos(a1));
            Tri(a, at(i + 1, a, r0), at(i, a, r0), cu, ct, cu + hu * std::sin(a1),
                ct + ht * std::cos(a1), cu + hu * std::sin(a0), ct + ht * std::cos(a0));
        }
    }
}

void Mesh::Append(const Mesh& part, float yaw, V3 offset) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    for (A3fVertex v : part.vertices) {
        const float px = v.position[0], pz = v.position[2];
        v.position[0] = c * px + s * pz + offset.x;
        v.position[1] += offset.y;
        v.position[2] = -s * px + c * pz + offset.z;
        const float nx = v.normal[0], nz = v.normal[2];
        v.normal[0] = c * nx + s * nz;
        v.normal[2] = -s * nx + c * nz;
        vertices.push_back(v);
    }
}

void Mesh::RotateYToX() {
    // (x, y, z) -> (y, -x, z): a quarter turn about z, which keeps the winding.
    for (A3fVertex& v : vertices) {
        for (float* p : {v.position, v.normal}) {
            const float x = p[0], y = p[1];
            p[0] = y;
            p[1] = -x;
        }
    }
}

} // namespace media
