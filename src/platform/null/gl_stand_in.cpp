// OpenGL 1.1 without a context: every function the game calls, taking its arguments and
// drawing nothing. The state the game reads back (the viewport, the matrices, the bound
// texture, the depth test and its writes) is kept, so that what it computes from it is what
// a real context would give; names (textures, lists) are handed out in order.
//
// Windows' callers reach each function through its import pointer (__imp_name), Linux's by
// its own name.
#include "platform/null/gl_stand_in.h"

#include <cmath>
#include <cstring>

#include "platform/gl.h"

namespace {

null_gl::DrawCounts counts;

struct Matrix {
    GLfloat m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

constexpr int kStackDepth = 32;
struct MatrixStack {
    Matrix entries[kStackDepth];
    int top = 0;
    Matrix& Current() { return entries[top]; }
};
MatrixStack modelview, projection, textureStack;
MatrixStack* currentStack = &modelview;

GLint viewport[4] = {0, 0, 0, 0};
GLint boundTexture = 0;
GLint depthFunc = GL_LESS;
GLboolean depthMask = GL_TRUE;
GLuint nextTexture = 1;
GLuint nextList = 1;
bool inList = false; // drawing between glNewList and glEndList is recorded, not drawn

// Column-major, as GL keeps them: current = current * by.
void Multiply(const GLfloat* by) {
    Matrix& current = currentStack->Current();
    GLfloat result[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            GLfloat sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += current.m[k * 4 + row] * by[column * 4 + k];
            }
            result[column * 4 + row] = sum;
        }
    }
    std::memcpy(current.m, result, sizeof result);
}

void CountVertices(uint64_t n) {
    if (!inList) {
        counts.vertices += n;
    }
}

} // namespace

namespace null_gl {

DrawCounts Counts() {
    return counts;
}

void ResetCounts() {
    counts = DrawCounts{};
}

void CountSwap() {
    ++counts.swaps;
}

} // namespace null_gl

#if defined(_WIN32)
#define GL_STAND_IN(name) name##StandIn
#define GL_EXPORT(name)                                                                            \
    extern "C" {                                                                                   \
    extern void* __imp_##name;                                                                     \
    void* __imp_##name = reinterpret_cast<void*>(&name##StandIn);                                  \
    }
#else
#define GL_STAND_IN(name) name
#define GL_EXPORT(name)
#endif

extern "C" {

// --- state ---------------------------------------------------------------------------------

void APIENTRY GL_STAND_IN(glEnable)(GLenum) {}
void APIENTRY GL_STAND_IN(glDisable)(GLenum) {}
void APIENTRY GL_STAND_IN(glEnableClientState)(GLenum) {}
void APIENTRY GL_STAND_IN(glDisableClientState)(GLenum) {}
void APIENTRY GL_STAND_IN(glHint)(GLenum, GLenum) {}
void APIENTRY GL_STAND_IN(glBlendFunc)(GLenum, GLenum) {}
void APIENTRY GL_STAND_IN(glAlphaFunc)(GLenum, GLclampf) {}
void APIENTRY GL_STAND_IN(glCullFace)(GLenum) {}
void APIENTRY GL_STAND_IN(glFrontFace)(GLenum) {}
void APIENTRY GL_STAND_IN(glShadeModel)(GLenum) {}
void APIENTRY GL_STAND_IN(glDepthFunc)(GLenum func) {
    depthFunc = static_cast<GLint>(func);
}
void APIENTRY GL_STAND_IN(glDepthMask)(GLboolean mask) {
    depthMask = mask;
}
void APIENTRY GL_STAND_IN(glDepthRange)(GLclampd, GLclampd) {}
void APIENTRY GL_STAND_IN(glColorMask)(GLboolean, GLboolean, GLboolean, GLboolean) {}
void APIENTRY GL_STAND_IN(glClearColor)(GLclampf, GLclampf, GLclampf, GLclampf) {}
void APIENTRY GL_STAND_IN(glClearDepth)(GLclampd) {}
void APIENTRY GL_STAND_IN(glLineWidth)(GLfloat) {}
void APIENTRY GL_STAND_IN(glPointSize)(GLfloat) {}
void APIENTRY GL_STAND_IN(glPolygonOffset)(GLfloat, GLfloat) {}
void APIENTRY GL_STAND_IN(glPushAttrib)(GLbitfield) {}
void APIENTRY GL_STAND_IN(glPopAttrib)() {}
void APIENTRY GL_STAND_IN(glPixelStorei)(GLenum, GLint) {}
void APIENTRY GL_STAND_IN(glPixelZoom)(GLfloat, GLfloat) {}
void APIENTRY GL_STAND_IN(glScissor)(GLint, GLint, GLsizei, GLsizei) {}
void APIENTRY GL_STAND_IN(glViewport)(GLint x, GLint y, GLsizei width, GLsizei height) {
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}
void APIENTRY GL_STAND_IN(glLightfv)(GLenum, GLenum, const GLfloat*) {}
void APIENTRY GL_STAND_IN(glLightf)(GLenum, GLenum, GLfloat) {}
void APIENTRY GL_STAND_IN(glLightModelfv)(GLenum, const GLfloat*) {}
void APIENTRY GL_STAND_IN(glMaterialfv)(GLenum, GLenum, const GLfloat*) {}
void APIENTRY GL_STAND_IN(glMaterialf)(GLenum, GLenum, GLfloat) {}
void APIENTRY GL_STAND_IN(glColorMaterial)(GLenum, GLenum) {}
void APIENTRY GL_STAND_IN(glFogf)(GLenum, GLfloat) {}
void APIENTRY GL_STAND_IN(glFogfv)(GLenum, const GLfloat*) {}
void APIENTRY GL_STAND_IN(glFogi)(GLenum, GLint) {}
void APIENTRY GL_STAND_IN(glTexEnvi)(GLenum, GLenum, GLint) {}
void APIENTRY GL_STAND_IN(glTexEnvf)(GLenum, GLenum, GLfloat) {}
void APIENTRY GL_STAND_IN(glTexParameteri)(GLenum, GLenum, GLint) {}
void APIENTRY GL_STAND_IN(glTexParameterf)(GLenum, GLenum, GLfloat) {}
void APIENTRY GL_STAND_IN(glFinish)() {}
void APIENTRY GL_STAND_IN(glFlush)() {}

GLenum APIENTRY GL_STAND_IN(glGetError)() {
    return GL_NO_ERROR;
}

GLboolean APIENTRY GL_STAND_IN(glIsEnabled)(GLenum) {
    return GL_FALSE;
}

const GLubyte* APIENTRY GL_STAND_IN(glGetString)(GLenum name) {
    const char* text = "";
    switch (name) {
    case GL_VENDOR:
        text = "Trolvan Races";
        break;
    case GL_RENDERER:
        text = "no display";
        break;
    case GL_VERSION:
        text = "1.1";
        break;
    default:
        break;
    }
    return reinterpret_cast<const GLubyte*>(text);
}

void APIENTRY GL_STAND_IN(glGetIntegerv)(GLenum name, GLint* values) {
    switch (name) {
    case GL_VIEWPORT:
        std::memcpy(values, viewport, sizeof viewport);
        break;
    case GL_TEXTURE_BINDING_2D:
        *values = boundTexture;
        break;
    case GL_DEPTH_FUNC:
        *values = depthFunc;
        break;
    case GL_MAX_TEXTURE_SIZE:
        *values = 2048;
        break;
    default:
        *values = 0;
        break;
    }
}

void APIENTRY GL_STAND_IN(glGetBooleanv)(GLenum name, GLboolean* values) {
    *values = name == GL_DEPTH_WRITEMASK ? depthMask : GL_FALSE;
}

void APIENTRY GL_STAND_IN(glGetFloatv)(GLenum name, GLfloat* values) {
    switch (name) {
    case GL_MODELVIEW_MATRIX:
        std::memcpy(values, modelview.Current().m, sizeof(Matrix::m));
        break;
    case GL_PROJECTION_MATRIX:
        std::memcpy(values, projection.Current().m, sizeof(Matrix::m));
        break;
    default:
        *values = 0;
        break;
    }
}

// --- matrices ------------------------------------------------------------------------------

void APIENTRY GL_STAND_IN(glMatrixMode)(GLenum mode) {
    currentStack = mode == GL_PROJECTION ? &projection
                   : mode == GL_TEXTURE  ? &textureStack
                                         : &modelview;
}
void APIENTRY GL_STAND_IN(glLoadIdentity)() {
    currentStack->Current() = Matrix{};
}
void APIENTRY GL_STAND_IN(glLoadMatrixf)(const GLfloat* m) {
    std::memcpy(currentStack->Current().m, m, sizeof(Matrix::m));
}
void APIENTRY GL_STAND_IN(glMultMatrixf)(const GLfloat* m) {
    Multiply(m);
}
// A stack that would overflow or underflow stays where it is, as GL does after its error.
void APIENTRY GL_STAND_IN(glPushMatrix)() {
    if (currentStack->top + 1 < kStackDepth) {
        currentStack->entries[currentStack->top + 1] = currentStack->Current();
        ++currentStack->top;
    }
}
void APIENTRY GL_STAND_IN(glPopMatrix)() {
    if (currentStack->top > 0) {
        --currentStack->top;
    }
}
void APIENTRY GL_STAND_IN(glTranslatef)(GLfloat x, GLfloat y, GLfloat z) {
    const GLfloat m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    Multiply(m);
}
void APIENTRY GL_STAND_IN(glScalef)(GLfloat x, GLfloat y, GLfloat z) {
    const GLfloat m[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
    Multiply(m);
}
void APIENTRY GL_STAND_IN(glRotatef)(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z) {
    const GLfloat length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) {
        return;
    }
    x /= length;
    y /= length;
    z /= length;
    const GLfloat a = degrees * 3.14159265f / 180.0f;
    const GLfloat c = std::cos(a), s = std::sin(a), t = 1 - c;
    const GLfloat m[16] = {t * x * x + c,
                           t * x * y + s * z,
                           t * x * z - s * y,
                           0,
                           t * x * y - s * z,
                           t * y * y + c,
                           t * y * z + s * x,
                           0,
                           t * x * z + s * y,
                           t * y * z - s * x,
                           t * z * z + c,
                           0,
                           0,
                           0,
                           0,
                           1};
    Multiply(m);
}
void APIENTRY GL_STAND_IN(glFrustum)(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n,
                                     GLdouble f) {
    const GLfloat m[16] = {static_cast<GLfloat>(2 * n / (r - l)),
                           0,
                           0,
                           0,
                           0,
                           static_cast<GLfloat>(2 * n / (t - b)),
                           0,
                           0,
                           static_cast<GLfloat>((r + l) / (r - l)),
                           static_cast<GLfloat>((t + b) / (t - b)),
                           static_cast<GLfloat>(-(f + n) / (f - n)),
                           -1,
                           0,
                           0,
                           static_cast<GLfloat>(-2 * f * n / (f - n)),
                           0};
    Multiply(m);
}
void APIENTRY GL_STAND_IN(glOrtho)(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n,
                                   GLdouble f) {
    const GLfloat m[16] = {static_cast<GLfloat>(2 / (r - l)),
                           0,
                           0,
                           0,
                           0,
                           static_cast<GLfloat>(2 / (t - b)),
                           0,
                           0,
                           0,
                           0,
                           static_cast<GLfloat>(-2 / (f - n)),
                           0,
                           static_cast<GLfloat>(-(r + l) / (r - l)),
                           static_cast<GLfloat>(-(t + b) / (t - b)),
                           static_cast<GLfloat>(-(f + n) / (f - n)),
                           1};
    Multiply(m);
}

// --- drawing -------------------------------------------------------------------------------

void APIENTRY GL_STAND_IN(glClear)(GLbitfield) {
    ++counts.clears;
}
void APIENTRY GL_STAND_IN(glBegin)(GLenum) {
    if (!inList) {
        ++counts.primitives;
    }
}
void APIENTRY GL_STAND_IN(glEnd)() {}
void APIENTRY GL_STAND_IN(glVertex2f)(GLfloat, GLfloat) {
    CountVertices(1);
}
void APIENTRY GL_STAND_IN(glVertex2i)(GLint, GLint) {
    CountVertices(1);
}
void APIENTRY GL_STAND_IN(glVertex3f)(GLfloat, GLfloat, GLfloat) {
    CountVertices(1);
}
void APIENTRY GL_STAND_IN(glVertex3fv)(const GLfloat*) {
    CountVertices(1);
}
void APIENTRY GL_STAND_IN(glNormal3f)(GLfloat, GLfloat, GLfloat) {}
void APIENTRY GL_STAND_IN(glNormal3fv)(const GLfloat*) {}
void APIENTRY GL_STAND_IN(glTexCoord2f)(GLfloat, GLfloat) {}
void APIENTRY GL_STAND_IN(glTexCoord2fv)(const GLfloat*) {}
void APIENTRY GL_STAND_IN(glColor3f)(GLfloat, GLfloat, GLfloat) {}
void APIENTRY GL_STAND_IN(glColor3fv)(const GLfloat*) {}
void APIENTRY GL_STAND_IN(glColor3ub)(GLubyte, GLubyte, GLubyte) {}
void APIENTRY GL_STAND_IN(glColor4f)(GLfloat, GLfloat, GLfloat, GLfloat) {}
void APIENTRY GL_STAND_IN(glColor4fv)(const GLfloat*) {}
void APIENTRY GL_STAND_IN(glColor4ub)(GLubyte, GLubyte, GLubyte, GLubyte) {}
void APIENTRY GL_STAND_IN(glRasterPos2f)(GLfloat, GLfloat) {}
void APIENTRY GL_STAND_IN(glRasterPos2i)(GLint, GLint) {}
void APIENTRY GL_STAND_IN(glDrawPixels)(GLsizei, GLsizei, GLenum, GLenum, const GLvoid*) {
    if (!inList) {
        ++counts.primitives;
    }
}
void APIENTRY GL_STAND_IN(glVertexPointer)(GLint, GLenum, GLsizei, const GLvoid*) {}
void APIENTRY GL_STAND_IN(glColorPointer)(GLint, GLenum, GLsizei, const GLvoid*) {}
void APIENTRY GL_STAND_IN(glTexCoordPointer)(GLint, GLenum, GLsizei, const GLvoid*) {}
void APIENTRY GL_STAND_IN(glNormalPointer)(GLenum, GLsizei, const GLvoid*) {}
void APIENTRY GL_STAND_IN(glDrawArrays)(GLenum, GLint, GLsizei count) {
    if (!inList) {
        ++counts.primitives;
    }
    CountVertices(count > 0 ? static_cast<uint64_t>(count) : 0);
}
void APIENTRY GL_STAND_IN(glDrawElements)(GLenum, GLsizei count, GLenum, const GLvoid*) {
    if (!inList) {
        ++counts.primitives;
    }
    CountVertices(count > 0 ? static_cast<uint64_t>(count) : 0);
}
void APIENTRY GL_STAND_IN(glReadPixels)(GLint, GLint, GLsizei width, GLsizei height, GLenum format,
                                        GLenum type, GLvoid* pixels) {
    // Nothing was drawn: black, in whatever layout was asked for.
    constexpr GLenum kBgra = 0x80E1;
    const size_t channels = format == GL_RGBA || format == kBgra ? 4 : 3;
    const size_t bytes = type == GL_UNSIGNED_BYTE ? 1 : 4;
    if (pixels && width > 0 && height > 0) {
        const size_t row = (static_cast<size_t>(width) * channels * bytes + 3) & ~size_t{3};
        std::memset(pixels, 0, row * static_cast<size_t>(height));
    }
}

// --- textures and lists --------------------------------------------------------------------

void APIENTRY GL_STAND_IN(glGenTextures)(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) {
        names[i] = nextTexture++;
    }
}
void APIENTRY GL_STAND_IN(glDeleteTextures)(GLsizei, const GLuint*) {}
void APIENTRY GL_STAND_IN(glBindTexture)(GLenum, GLuint texture) {
    boundTexture = static_cast<GLint>(texture);
}
void APIENTRY GL_STAND_IN(glTexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum,
                                        GLenum, const GLvoid*) {
    ++counts.texturesLoaded;
}
void APIENTRY GL_STAND_IN(glTexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum,
                                           GLenum, const GLvoid*) {}
GLuint APIENTRY GL_STAND_IN(glGenLists)(GLsizei range) {
    const GLuint first = nextList;
    nextList += static_cast<GLuint>(range > 0 ? range : 0);
    return range > 0 ? first : 0;
}
void APIENTRY GL_STAND_IN(glDeleteLists)(GLuint, GLsizei) {}
void APIENTRY GL_STAND_IN(glNewList)(GLuint, GLenum) {
    inList = true;
}
void APIENTRY GL_STAND_IN(glEndList)() {
    inList = false;
}
void APIENTRY GL_STAND_IN(glCallList)(GLuint) {
    ++counts.listCalls;
}

} // extern "C"

GL_EXPORT(glEnable)
GL_EXPORT(glDisable)
GL_EXPORT(glEnableClientState)
GL_EXPORT(glDisableClientState)
GL_EXPORT(glHint)
GL_EXPORT(glBlendFunc)
GL_EXPORT(glAlphaFunc)
GL_EXPORT(glCullFace)
GL_EXPORT(glFrontFace)
GL_EXPORT(glShadeModel)
GL_EXPORT(glDepthFunc)
GL_EXPORT(glDepthMask)
GL_EXPORT(glDepthRange)
GL_EXPORT(glColorMask)
GL_EXPORT(glClearColor)
GL_EXPORT(glClearDepth)
GL_EXPORT(glLineWidth)
GL_EXPORT(glPointSize)
GL_EXPORT(glPolygonOffset)
GL_EXPORT(glPushAttrib)
GL_EXPORT(glPopAttrib)
GL_EXPORT(glPixelStorei)
GL_EXPORT(glPixelZoom)
GL_EXPORT(glScissor)
GL_EXPORT(glViewport)
GL_EXPORT(glLightfv)
GL_EXPORT(glLightf)
GL_EXPORT(glLightModelfv)
GL_EXPORT(glMaterialfv)
GL_EXPORT(glMaterialf)
GL_EXPORT(glColorMaterial)
GL_EXPORT(glFogf)
GL_EXPORT(glFogfv)
GL_EXPORT(glFogi)
GL_EXPORT(glTexEnvi)
GL_EXPORT(glTexEnvf)
GL_EXPORT(glTexParameteri)
GL_EXPORT(glTexParameterf)
GL_EXPORT(glFinish)
GL_EXPORT(glFlush)
GL_EXPORT(glGetError)
GL_EXPORT(glIsEnabled)
GL_EXPORT(glGetString)
GL_EXPORT(glGetIntegerv)
GL_EXPORT(glGetBooleanv)
GL_EXPORT(glGetFloatv)
GL_EXPORT(glMatrixMode)
GL_EXPORT(glLoadIdentity)
GL_EXPORT(glLoadMatrixf)
GL_EXPORT(glMultMatrixf)
GL_EXPORT(glPushMatrix)
GL_EXPORT(glPopMatrix)
GL_EXPORT(glTranslatef)
GL_EXPORT(glScalef)
GL_EXPORT(glRotatef)
GL_EXPORT(glFrustum)
GL_EXPORT(glOrtho)
GL_EXPORT(glClear)
GL_EXPORT(glBegin)
GL_EXPORT(glEnd)
GL_EXPORT(glVertex2f)
GL_EXPORT(glVertex2i)
GL_EXPORT(glVertex3f)
GL_EXPORT(glVertex3fv)
GL_EXPORT(glNormal3f)
GL_EXPORT(glNormal3fv)
GL_EXPORT(glTexCoord2f)
GL_EXPORT(glTexCoord2fv)
GL_EXPORT(glColor3f)
GL_EXPORT(glColor3fv)
GL_EXPORT(glColor3ub)
GL_EXPORT(glColor4f)
GL_EXPORT(glColor4fv)
GL_EXPORT(glColor4ub)
GL_EXPORT(glRasterPos2f)
GL_EXPORT(glRasterPos2i)
GL_EXPORT(glDrawPixels)
GL_EXPORT(glVertexPointer)
GL_EXPORT(glColorPointer)
GL_EXPORT(glTexCoordPointer)
GL_EXPORT(glNormalPointer)
GL_EXPORT(glDrawArrays)
GL_EXPORT(glDrawElements)
GL_EXPORT(glReadPixels)
GL_EXPORT(glGenTextures)
GL_EXPORT(glDeleteTextures)
GL_EXPORT(glBindTexture)
GL_EXPORT(glTexImage2D)
GL_EXPORT(glTexSubImage2D)
GL_EXPORT(glGenLists)
GL_EXPORT(glDeleteLists)
GL_EXPORT(glNewList)
GL_EXPORT(glEndList)
GL_EXPORT(glCallList)
