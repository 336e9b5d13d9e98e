#pragma once
// Compiling and linking a GL program, for the renderer and its passes.
// Bodies have no #version line; the prefix matches the context.
#include <epoxy/gl.h>

namespace eng::gl {

/// A linked program, or 0 (logged) when a stage does not compile or link.
GLuint BuildProgram(const char* vertexBody, const char* fragmentBody, bool es);

/// A full-screen triangle's vertex stage: vUv runs 0..1 over the target.
extern const char* const kFullScreenVertex;

} // namespace eng::gl
