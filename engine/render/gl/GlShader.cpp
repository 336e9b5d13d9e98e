/*
 * Turns two GLSL bodies into a linked GL program. BuildProgram sends each body through Stage,
 * which puts the version line for desktop GL or GLES in front and compiles it, then links the two
 * and frees the stage objects. Zero means failure all the way up: a failed compile or link is
 * logged, its object is deleted and the caller gets 0.
 */
#include "engine/render/gl/GlShader.h"

#include "engine/scene/Log.h"

namespace eng::gl {
namespace {

GLuint Stage(GLenum type, const char* body, bool es) {
    const char* prefix = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                              "precision highp sampler2DShadow;\n"
                            : "#version 330 core\n";
    const char* sources[2] = {prefix, body};
    GLuint s = glCreateShader(type);
    glShaderSource(s, 2, sources, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        logError("render: shader compile failed: ", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

// Needs no vertex buffer: IDs 0, 1 and 2 give p = (0,0), (2,0) and (0,2), so the corners land at
// (-1,-1), (3,-1) and (-1,3), and the part inside the target has vUv from 0 to 1.
const char* const kFullScreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

GLuint BuildProgram(const char* vertexBody, const char* fragmentBody, bool es) {
    const GLuint v = Stage(GL_VERTEX_SHADER, vertexBody, es);
    const GLuint f = Stage(GL_FRAGMENT_SHADER, fragmentBody, es);
    // Both stages are compiled before this test, so one call logs the errors of both; a stage that
    // did compile must still be freed.
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Detached, the stages are freed now; attached, the driver keeps their compiled
    // form as long as the program lives.
    glDetachShader(p, v);
    glDetachShader(p, f);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        logError("render: shader link failed: ", log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

} // namespace eng::gl
