// What the calling thread pays to hand draws to the GL driver. llvmpipe shades vertices,
// clips, sets up triangles and bins them into 64-pixel tiles on the thread that calls GL;
// only rasterising and fragment shading run on its own threads. Each case times a batch of
// calls into an 1088x612 target (the scene target at the default 85 % scale) with the
// game's own pre-pass and lit programs, then glFinish.
//
// Counters: cpu_us = the calling thread's CPU time (CLOCK_THREAD_CPUTIME_ID) per unit
// while submitting, glFinish left out; wall_us = wall time per unit, glFinish included.
// The unit is a draw (draw/*), a vertex (vertices/*), a small triangle (raster/*/0), a
// tile touched (raster/*/N) or a big triangle (clip/*).
//   draw/bare        tiny draws, nothing changed between them
//   draw/model       one glUniformMatrix4fv per draw (the pre-pass)
//   draw/litmodel    the same through the lit program
//   draw/fsuniform   and one fragment-stage uniform changed per draw
//   draw/material    a model and material's uniforms per draw, the lit pass's ~12 calls
//   draw/program     the lit program switched between two variants every draw
//   draw/vao         the vertex array switched every draw
//   draw/constattr   a missing vertex array given as a constant attribute every draw
//   draw/range       draw/model through glDrawRangeElements
//   vertices/elements, vertices/range: one draw of many vertices, every triangle culled
//   raster/depth/0   front-facing triangles 6 pixels wide, each inside one tile, drawn as
//                    the pre-pass draws (raster/lit/*: as the lit pass does)
//   raster/depth/N   triangles N pixels wide (the unit is a tile touched, about)
//   clip/inside, clip/guard, clip/near: screen-sized triangles: within the view, reaching
//                    far past its sides, crossing the near plane
// The frame's own counts of draws, program switches, uniform calls and vertices are in
// bench_render's counters.
#include "engine/render/gl/GlShader.h"
#include "engine/render/gl/Shaders.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1088, kHeight = 612, kTile = 64;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    GLuint fbo = 0, color = 0, depth = 0;
    GLuint prepass = 0, lit[2] = {0, 0};
    bool ok = false;
    Context() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return;
        gl = SDL_GL_CreateContext(window);
        if (!gl) return;
        SDL_GL_MakeCurrent(window, gl);
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        glViewport(0, 0, kWidth, kHeight);
        namespace glsl = eng::glsl;
        prepass = eng::gl::BuildProgram(glsl::kPrepassVertex, glsl::kDepthFragment, false);
        const std::string plain = std::string(glsl::kGammaCurves) + glsl::kLitExtras + glsl::kLitFragment;
        lit[0] = eng::gl::BuildProgram(glsl::kLitVertex, plain.c_str(), false);
        lit[1] = eng::gl::BuildProgram(glsl::kLitVertex, ("#define SUN_SHADOW\n" + plain).c_str(), false);
        ok = prepass && lit[0] && lit[1];
        for (GLuint p : lit) {
            glUseProgram(p);
            glUniform1i(glGetUniformLocation(p, "uTex"), 0);
            glUniform1i(glGetUniformLocation(p, "uShadowMap"), 1);
            glUniform1i(glGetUniformLocation(p, "uEnvMap"), 2);
        }
    }
    ~Context() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

Context& context() {
    static Context c;
    return c;
}

// Positions already in clip space (w = 1; the programs' matrices stay identity), all four
// attributes the lit program reads.
struct Geometry {
    GLuint vao = 0, vbo[4] = {}, ebo = 0;
    GLsizei indices = 0;
    GLuint maxIndex = 0;
    Geometry(const std::vector<glm::vec4>& clip, const std::vector<uint32_t>& idx) {
        std::vector<glm::vec3> pos, nrm(clip.size(), glm::vec3(0, 1, 0));
        std::vector<glm::vec2> uv(clip.size(), glm::vec2(0.5f));
        std::vector<glm::vec4> col(clip.size(), glm::vec4(1.0f));
        for (const glm::vec4& c : clip)
            pos.push_back(glm::vec3(c));
        glGenVertexArrays(1, &vao);
        glGenBuffers(4, vbo);
        glGenBuffers(1, &ebo);
        glBindVertexArray(vao);
        auto attrib = [&](GLuint i, const void* data, size_t bytes, int comps) {
            glBindBuffer(GL_ARRAY_BUFFER, vbo[i]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
            glEnableVertexAttribArray(i);
            glVertexAttribPointer(i, comps, GL_FLOAT, GL_FALSE, 0, nullptr);
        };
        attrib(0, pos.data(), pos.size() * sizeof(glm::vec3), 3);
        attrib(1, nrm.data(), nrm.size() * sizeof(glm::vec3), 3);
        attrib(2, uv.data(), uv.size() * sizeof(glm::vec2), 2);
        attrib(3, col.data(), col.size() * sizeof(glm::vec4), 4);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                     GL_STATIC_DRAW);
        glBindVertexArray(0);
        indices = static_cast<GLsizei>(idx.size());
        maxIndex = static_cast<GLuint>(clip.size() - 1);
    }
    ~Geometry() {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(4, vbo);
        glDeleteBuffers(1, &ebo);
    }
};

// Pixel rectangle to clip space at depth z.
glm::vec4 at(float px, float py, float z = 0.5f) {
    return {px / kWidth * 2.0f - 1.0f, py / kHeight * 2.0f - 1.0f, z, 1.0f};
}

// `count` triangles `size` pixels wide, laid side by side over the target; front-facing
// (counter-clockwise) unless `culled`.
Geometry triangles(int count, float size, bool culled) {
    std::vector<glm::vec4> p;
    std::vector<uint32_t> idx;
    const int perRow = std::max(1, static_cast<int>(kWidth / size));
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % perRow) * size,
                    y = std::fmod(static_cast<float>(i / perRow) * size, kHeight - size);
        const auto b = static_cast<uint32_t>(p.size());
        p.push_back(at(x, y));
        p.push_back(at(x + size, y));
        p.push_back(at(x, y + size));
        idx.insert(idx.end(), culled ? std::initializer_list<uint32_t>{b, b + 2, b + 1}
                                     : std::initializer_list<uint32_t>{b, b + 1, b + 2});
    }
    return Geometry(p, idx);
}

using Clock = std::chrono::steady_clock;

// Runs `submit` once per iteration and turns the times into per-unit counters.
template <class F> void timed(benchmark::State& state, double units, F&& submit) {
    Context& c = context();
    if (!c.ok) {
        state.SkipWithError("no GL 3.3 context");
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    submit(); // shaders' variants compiled, buffers placed
    glFinish();
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        const auto t0 = Clock::now();
        const double c0 = threadCpuSeconds();
        submit();
        cpu += threadCpuSeconds() - c0;
        glFinish();
        const double w = std::chrono::duration<double>(Clock::now() - t0).count();
        wall += w;
        state.SetIterationTime(w);
    }
    const double n = static_cast<double>(state.iterations()) * units;
    state.counters["cpu_us"] = cpu / n * 1e6;
    state.counters["wall_us"] = wall / n * 1e6;
}

enum class DrawCase { Bare, Model, LitModel, FsUniform, Material, Program, Vao, ConstAttr, Range };

void draw(benchmark::State& state, DrawCase kind) {
    constexpr int kDraws = 2000;
    Context& c = context();
    if (!c.ok) return timed(state, 1, [] {});
    Geometry a = triangles(2, 4.0f, false), b = triangles(2, 4.0f, false);
    const bool lit = kind == DrawCase::LitModel || kind == DrawCase::FsUniform ||
                     kind == DrawCase::Material || kind == DrawCase::Program || kind == DrawCase::ConstAttr;
    const GLuint program = lit ? c.lit[0] : c.prepass;
    glUseProgram(program);
    const glm::mat4 id(1.0f);
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, glm::value_ptr(id));
    for (GLuint p : c.lit) {
        glUseProgram(p);
        glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, glm::value_ptr(id));
    }
    glUseProgram(program);
    const GLint model = glGetUniformLocation(program, "uModel");
    const GLint normal = glGetUniformLocation(program, "uNormalMat"),
                color = glGetUniformLocation(program, "uColor"),
                kindLoc = glGetUniformLocation(program, "uKind"),
                emission = glGetUniformLocation(program, "uEmission"),
                smooth = glGetUniformLocation(program, "uSmooth"),
                specular = glGetUniformLocation(program, "uSpecular"),
                metal = glGetUniformLocation(program, "uMetal"),
                uvst = glGetUniformLocation(program, "uUvST");
    glBindVertexArray(a.vao);
    timed(state, kDraws, [&] {
        for (int i = 0; i < kDraws; ++i) {
            // A model matrix that differs each draw, as the renderers' do.
            glm::mat4 m(1.0f);
            m[3][2] = static_cast<float>(i & 7) * 1e-4f;
            if (kind == DrawCase::Program) glUseProgram(c.lit[i & 1]);
            if (kind == DrawCase::Vao) glBindVertexArray((i & 1) ? b.vao : a.vao);
            if (kind != DrawCase::Bare && kind != DrawCase::Program)
                glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(m));
            if (kind == DrawCase::Program)
                glUniformMatrix4fv(glGetUniformLocation(c.lit[i & 1], "uModel"), 1, GL_FALSE,
                                   glm::value_ptr(m));
            if (kind == DrawCase::Material) {
                const glm::mat3 nm(m);
                const float f = static_cast<float>(i & 3) * 0.25f;
                glUniformMatrix3fv(normal, 1, GL_FALSE, glm::value_ptr(nm));
                glUniform4f(color, f, 0.5f, 0.5f, 1.0f);
                glUniform1i(kindLoc, 0);
                glUniform3f(emission, 0, 0, 0);
                glUniform1f(smooth, f);
                glUniform2f(specular, 16.0f + f, 1.0f);
                glUniform1f(metal, 0);
                glUniform4f(uvst, 1, -1, 0, 1);
            }
            if (kind == DrawCase::FsUniform) glUniform1f(smooth, static_cast<float>(i & 3) * 0.25f);
            if (kind == DrawCase::ConstAttr) glVertexAttrib4f(3, 1, 1, 1, 1);
            if (kind == DrawCase::Range)
                glDrawRangeElements(GL_TRIANGLES, 0, a.maxIndex, a.indices, GL_UNSIGNED_INT, nullptr);
            else
                glDrawElements(GL_TRIANGLES, a.indices, GL_UNSIGNED_INT, nullptr);
        }
    });
    glBindVertexArray(0);
}

// One draw of `range(0)` vertices, each triangle its own three.
void vertices(benchmark::State& state, bool range) {
    Context& c = context();
    if (!c.ok) return timed(state, 1, [] {});
    const auto tris = static_cast<int>(state.range(0) / 3);
    Geometry g = triangles(tris, 8.0f, true);
    glUseProgram(c.lit[0]);
    const glm::mat4 id(1.0f);
    glUniformMatrix4fv(glGetUniformLocation(c.lit[0], "uViewProj"), 1, GL_FALSE, glm::value_ptr(id));
    glUniformMatrix4fv(glGetUniformLocation(c.lit[0], "uModel"), 1, GL_FALSE, glm::value_ptr(id));
    glBindVertexArray(g.vao);
    timed(state, tris * 3.0, [&] {
        if (range)
            glDrawRangeElements(GL_TRIANGLES, 0, g.maxIndex, g.indices, GL_UNSIGNED_INT, nullptr);
        else
            glDrawElements(GL_TRIANGLES, g.indices, GL_UNSIGNED_INT, nullptr);
    });
    glBindVertexArray(0);
}

// Visible triangles `range(0)` pixels wide through the pre-pass program (or the lit one),
// counted per tile each one touches (range 0 = small ones, counted per triangle).
void raster(benchmark::State& state, bool lit) {
    Context& c = context();
    if (!c.ok) return timed(state, 1, [] {});
    const float size = state.range(0) > 0 ? static_cast<float>(state.range(0)) : 6.0f;
    const int count = state.range(0) > 0 ? 2000 : 20000;
    Geometry g = triangles(count, size, false);
    const int span = static_cast<int>(size) / kTile + 1;
    const double tiles = state.range(0) > 0 ? double(count) * span * (span + 1) / 2.0 : double(count);
    const GLuint program = lit ? c.lit[1] : c.prepass;
    glUseProgram(program);
    const glm::mat4 id(1.0f);
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, glm::value_ptr(id));
    glUniformMatrix4fv(glGetUniformLocation(program, "uModel"), 1, GL_FALSE, glm::value_ptr(id));
    if (!lit) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glBindVertexArray(g.vao);
    timed(state, tiles, [&] { glDrawElements(GL_TRIANGLES, g.indices, GL_UNSIGNED_INT, nullptr); });
    glBindVertexArray(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

enum class ClipCase { Inside, Guard, Near };

// 200 triangles covering the view: wholly within it, reaching 20 views past its sides,
// or with one corner behind the eye (clipped against the near plane).
void clip(benchmark::State& state, ClipCase kind) {
    Context& c = context();
    if (!c.ok) return timed(state, 1, [] {});
    constexpr int kCount = 200;
    std::vector<glm::vec4> p;
    std::vector<uint32_t> idx;
    for (int i = 0; i < kCount; ++i) {
        const float z = 0.9f - 0.001f * static_cast<float>(i);
        const auto b = static_cast<uint32_t>(p.size());
        if (kind == ClipCase::Inside) {
            p.insert(p.end(), {{-1, -1, z, 1}, {1, -1, z, 1}, {-1, 1, z, 1}});
        } else if (kind == ClipCase::Guard) {
            p.insert(p.end(), {{-1, -1, z, 1}, {40, -1, z, 1}, {-1, 40, z, 1}});
        } else {
            // In front of the eye at two corners, behind it (z < -w) at the third.
            p.insert(p.end(), {{-1, -1, z, 1}, {1, -1, z, 1}, {-0.5f, 3.0f, -3.0f, 1}});
        }
        idx.insert(idx.end(), {b, b + 1, b + 2});
    }
    Geometry g(p, idx);
    glUseProgram(c.prepass);
    const glm::mat4 id(1.0f);
    glUniformMatrix4fv(glGetUniformLocation(c.prepass, "uViewProj"), 1, GL_FALSE, glm::value_ptr(id));
    glUniformMatrix4fv(glGetUniformLocation(c.prepass, "uModel"), 1, GL_FALSE, glm::value_ptr(id));
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(g.vao);
    timed(state, kCount, [&] { glDrawElements(GL_TRIANGLES, g.indices, GL_UNSIGNED_INT, nullptr); });
    glBindVertexArray(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

#define SUBMISSION_CASE(fn, ...)                                                                             \
    BENCHMARK_CAPTURE(fn, __VA_ARGS__)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.2)

SUBMISSION_CASE(draw, bare, DrawCase::Bare);
SUBMISSION_CASE(draw, model, DrawCase::Model);
SUBMISSION_CASE(draw, litmodel, DrawCase::LitModel);
SUBMISSION_CASE(draw, fsuniform, DrawCase::FsUniform);
SUBMISSION_CASE(draw, material, DrawCase::Material);
SUBMISSION_CASE(draw, program, DrawCase::Program);
SUBMISSION_CASE(draw, vao, DrawCase::Vao);
SUBMISSION_CASE(draw, constattr, DrawCase::ConstAttr);
SUBMISSION_CASE(draw, range, DrawCase::Range);
SUBMISSION_CASE(vertices, elements, false)->Arg(30000);
SUBMISSION_CASE(vertices, range, true)->Arg(30000);
SUBMISSION_CASE(raster, depth, false)->Arg(0)->Arg(32)->Arg(128)->Arg(512);
SUBMISSION_CASE(raster, lit, true)->Arg(0)->Arg(128);
SUBMISSION_CASE(clip, inside, ClipCase::Inside);
SUBMISSION_CASE(clip, guard, ClipCase::Guard);
SUBMISSION_CASE(clip, near, ClipCase::Near);

} // namespace

BENCHMARK_MAIN();
