// OpenGL 1.1, the same fixed-function API on both systems.
#pragma once

#if defined(_WIN32)
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#endif
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#endif
#include <GL/gl.h>

#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif
