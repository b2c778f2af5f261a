// Records what a piece of drawing code sends to GL, using GL's feedback mode: the points and
// triangles that survive culling and clipping, with their colours.
#pragma once

#include <functional>
#include <vector>

#include "platform/gl.h"

struct FeedbackPrimitive {
    bool point = false;
    float x = 0, y = 0;               // window position of the first vertex
    float r = 0, g = 0, b = 0, a = 0; // colour of the first vertex
};

inline std::vector<FeedbackPrimitive> RecordFeedback(const std::function<void()>& draw) {
    static GLfloat buffer[1 << 16];
    glFeedbackBuffer(static_cast<GLsizei>(sizeof(buffer) / sizeof(buffer[0])), GL_3D_COLOR, buffer);
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<FeedbackPrimitive> out;
    constexpr int kVertexFloats = 7; // x, y, z, r, g, b, a
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        int vertices = 0;
        if (token == GL_POINT_TOKEN) {
            vertices = 1;
        } else if (token == GL_POLYGON_TOKEN) {
            vertices = static_cast<int>(buffer[i++]);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            vertices = 2;
        } else if (token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            vertices = 1;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
            continue;
        }
        if (vertices == 0 || i + vertices * kVertexFloats > used)
            break;
        const GLfloat* v = &buffer[i];
        out.push_back({token == GL_POINT_TOKEN, v[0], v[1], v[3], v[4], v[5], v[6]});
        i += vertices * kVertexFloats;
    }
    return out;
}
