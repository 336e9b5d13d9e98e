/*
 * Brings a drawn scene to the window, either as a plain scaled copy or with bloom, a soft
 * highlight curve and a vignette. With effects, present shrinks the bright parts to a quarter of
 * the size, blurs them along each axis and composites the result over the scene. On a software
 * rasteriser with a plain target it reads the bright pass back and builds litArea_ from it, which
 * has to happen before blurTiles and drawTiles, since both ask it which tiles need bloom. Those
 * two share tiles_, tileCorners_ and one vertex buffer as scratch space. warmDraws describes the
 * same passes for compiling ahead.
 */
#include "engine/render/gl/PostProcess.h"

#include "engine/render/gl/GlShader.h"
#include "engine/render/gl/ShaderWarmup.h"
#include "engine/render/gl/Shaders.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace eng::gl {
namespace {

// The scene holds display-space colour (gamma 2.2) that may exceed 1 when the
// target is a float one. Four bilinear taps average a 4x4 block while shrinking.
constexpr const char* kBright = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
uniform float uThreshold;
layout(location = 0) out vec4 oColor;
vec3 excess(vec2 uv) {
    vec3 c = sceneFromGamma(texture(uScene, uv).rgb);
    float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
    return c * (max(l - uThreshold, 0.0) / max(l, 1e-4));
}
void main() {
    vec3 s = excess(vUv + uTexel * vec2(-1.0, -1.0)) + excess(vUv + uTexel * vec2(1.0, -1.0)) +
             excess(vUv + uTexel * vec2(-1.0, 1.0)) + excess(vUv + uTexel * vec2(1.0, 1.0));
    oColor = vec4(s * 0.25, 1.0);
}
)";

// Nine-tap Gaussian in five bilinear fetches along one axis.
constexpr const char* kBlur = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 c = texture(uSource, vUv).rgb * 0.2270270;
    c += texture(uSource, vUv + uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv - uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv + uStep * 3.2307692).rgb * 0.0702703;
    c += texture(uSource, vUv - uStep * 3.2307692).rgb * 0.0702703;
    oColor = vec4(c, 1.0);
}
)";

// Bloom is added in linear light; the shoulder then folds everything above the
// knee smoothly into the displayable range instead of clipping it.
constexpr const char* kComposite = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uBloomStrength;
uniform float uVignette;
uniform float uAspect;
layout(location = 0) out vec4 oColor;
vec3 shoulder(vec3 x) {
    // Identity up to the knee, then an exponential approach to white with the same slope.
    const float knee = 0.6;
    vec3 over = max(x - knee, vec3(0.0));
#ifdef HDR_TARGET
    return min(x, vec3(knee)) + (1.0 - knee) * (1.0 - exp(-over / (1.0 - knee)));
#else
    // A plain target plus its bloom stays below 1.4, where a quartic matches 1 - e^-t
    // within 0.001 (an exp costs far more in software GL).
    vec3 t = min(over * (1.0 / (1.0 - knee)), vec3(2.0));
    return min(x, vec3(knee)) + (1.0 - knee) * (t * (1.0 + t * (-0.49015924 + t * (0.14099185 - 0.01896960 * t))));
#endif
}
float vignetteFactor() {
    vec2 d = (vUv - 0.5) * vec2(uAspect, 1.0);
    return 1.0 - uVignette * smoothstep(0.35, 0.95, length(d) * 1.25);
}
void main() {
#ifdef NO_BLOOM
    // Where the bloom is zero, decode, shoulder and encode of a plain target come to one
    // curve in display space: the identity up to the knee (0.792 = 0.6 encoded), then a
    // cubic that keeps the slope there (within 0.2 of a level of the exact curve).
    vec3 c = texture(uScene, vUv).rgb;
    vec3 u = max(c - 0.79217, 0.0);
    vec3 display = c + u * u * (-1.86973 + 1.13413 * u);
#else
    vec3 c = sceneFromGamma(texture(uScene, vUv).rgb);
    c += texture(uBloom, vUv).rgb * uBloomStrength;
    vec3 display = gammaFromLinear(shoulder(c));
#endif
    oColor = vec4(display * vignetteFactor(), 1.0);
}
)";

// The composite drawn over screen tiles instead of one triangle: a corner per vertex, 0..1.
constexpr const char* kTileVertex = R"(
layout(location = 0) in vec2 aCorner;
out vec2 vUv;
void main() {
    vUv = aCorner;
    gl_Position = vec4(aCorner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Side of a screen tile: llvmpipe's own tile size, so each tile is drawn whole by one program.
constexpr int kTile = 64;
// Texels either side that a blur's outer bilinear taps (3.23 texels out) reach.
constexpr int kBlurReach = 4;

// Gives -1 for a uniform the program does not have, and glUniform calls ignore -1; callers can
// therefore set uniforms that only some variants use.
GLint Loc(GLuint p, const char* name) {
    return glGetUniformLocation(p, name);
}

// The scene's decode differs between plain and float targets (see kGammaCurves).
std::string ScenePassSource(const char* body, bool hdr, const char* defines) {
    // The defines come first because the #ifdefs in the text after them depend on them. warmDraws
    // builds its sources here too, which keeps its text the same as that of the real programs.
    return std::string(hdr ? "#define HDR_TARGET\n" : "") + defines + glsl::kGammaCurves + body;
}

GLuint BuildScenePass(const char* body, bool hdr, bool es, const char* defines = "",
                      const char* vertex = kFullScreenVertex) {
    const std::string fs = ScenePassSource(body, hdr, defines);
    const GLuint p = BuildProgram(vertex, fs.c_str(), es);
    if (!p) return 0;
    // glUniform writes to the program in use, and the program keeps the value, so setting the
    // units once is enough: scene on 0, bloom on 1. The bright pass has no uBloom and ignores the
    // second call.
    glUseProgram(p);
    glUniform1i(Loc(p, "uScene"), 0);
    glUniform1i(Loc(p, "uBloom"), 1);
    glUseProgram(0);
    return p;
}

// The caller has already bound the program, its source texture and a vertex array. The target
// stays bound afterwards, so present has to bind the window again before compositing.
void DrawInto(const RenderTarget& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer());
    glViewport(0, 0, t.width(), t.height());
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Leaves `p` in use for the draw that follows.
void SetCompositeUniforms(GLuint p, float strength, float vignette, float aspect) {
    glUseProgram(p);
    glUniform1f(Loc(p, "uBloomStrength"), strength);
    glUniform1f(Loc(p, "uVignette"), vignette);
    glUniform1f(Loc(p, "uAspect"), aspect);
}

} // namespace

// Needs a current context; a null renderer name counts as a GPU.
bool SoftwareRaster() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string r = name ? name : "";
    return r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
           r.find("Software Rasterizer") != std::string::npos;
}

// Builds a summed-area table with an extra row and column of zeros: the entry at (x, y) counts the
// lit texels left of x and above row y in memory order. A 2x2 mask of 1 0 / 1 1 gives the rows 0 0
// 0, 0 1 1 and 0 2 3. The zero border spares `any` a special case at the edges.
void LitArea::build(const std::vector<std::uint8_t>& lit, int w, int h) {
    width_ = std::max(w, 0);
    height_ = std::max(h, 0);
    // A mask too short for its size becomes an empty area, for which `any` returns false, rather
    // than being read past its end.
    if (lit.size() < size_t(width_) * size_t(height_)) width_ = height_ = 0;
    sum_.assign(size_t(width_ + 1) * size_t(height_ + 1), 0);
    const size_t stride = size_t(width_ + 1);
    for (int y = 0; y < height_; ++y) {
        int row = 0;
        for (int x = 0; x < width_; ++x) {
            // Counts texels, not their values, so whatever is nonzero adds one.
            row += lit[size_t(y) * size_t(width_) + size_t(x)] ? 1 : 0;
            sum_[size_t(y + 1) * stride + size_t(x + 1)] = sum_[size_t(y) * stride + size_t(x + 1)] + row;
        }
    }
}

// Both corners are inclusive and may lie outside the area. Four lookups answer for a rectangle of
// whatever size: in the 2x2 example of `build`, the right column (1,0)..(1,1) gives 3 - 2 - 0 + 0
// = 1, so it is lit.
bool LitArea::any(int x0, int y0, int x1, int y1) const {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    // Also catches an empty area, where the upper bounds were clamped to -1.
    if (x0 > x1 || y0 > y1) return false;
    const size_t stride = size_t(width_ + 1);
    const auto at = [&](int x, int y) { return sum_[size_t(y) * stride + size_t(x)]; };
    return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0) > 0;
}

// Flags each screen tile whose pixels can fetch bloom that is not black. With a 1280 pixel wide
// screen, 320 bloom texels and tiles of 64, tile 1 covers pixels 64..127; their fetches touch
// texels 15..32, and a reach of 4 widens the test to 11..36.
void BloomTiles(const LitArea& lit, int width, int height, int tile, int reach,
                std::vector<std::uint8_t>& out) {
    // Rounded up so that a partial tile at the far edge counts: a height of 720 makes 12 rows of
    // 64, the last only 16 pixels high.
    const int cols = (width + tile - 1) / tile, rows = (height + tile - 1) / tile;
    out.assign(size_t(std::max(cols, 0)) * size_t(std::max(rows, 0)), 0);
    if (lit.width() <= 0 || lit.height() <= 0) return;
    // The first texel a bilinear fetch at a pixel's centre touches; it touches the next one too.
    const auto first = [](int px, int screen, int texels) {
        // Floor, not a plain cast, which rounds towards zero: at a quarter of the size pixel 0
        // falls at -0.375, whose first texel is -1 and not 0. `any` clips such values.
        return int(std::floor((float(px) + 0.5f) / float(screen) * float(texels) - 0.5f));
    };
    for (int ty = 0; ty < rows; ++ty) {
        const int y0 = first(ty * tile, height, lit.height()),
                  y1 = first(std::min(height, (ty + 1) * tile) - 1, height, lit.height()) + 1;
        for (int tx = 0; tx < cols; ++tx) {
            const int x0 = first(tx * tile, width, lit.width()),
                      x1 = first(std::min(width, (tx + 1) * tile) - 1, width, lit.width()) + 1;
            out[size_t(ty) * size_t(cols) + size_t(tx)] =
                lit.any(x0 - reach, y0 - reach, x1 + reach, y1 + reach) ? 1 : 0;
        }
    }
}

namespace {

// Quads (two triangles, corners 0..1 of a w x h target) over the tiles flagged `kind`,
// runs along a row merged into one.
void AppendTileQuads(const std::vector<std::uint8_t>& flags, int tile, int w, int h, std::uint8_t kind,
                     std::vector<float>& out) {
    // Must come to the same grid as the one `flags` was filled for, so tile and size have to match
    // that call.
    const int cols = (w + tile - 1) / tile, rows = (h + tile - 1) / tile;
    for (int ty = 0; ty < rows; ++ty) {
        // The min cuts the last row off at the target's edge, so partial tiles end at exactly 1.
        const float y0 = float(ty * tile) / float(h), y1 = float(std::min(h, (ty + 1) * tile)) / float(h);
        for (int tx = 0; tx < cols; ++tx) {
            if (flags[size_t(ty) * size_t(cols) + size_t(tx)] != kind) continue;
            int end = tx + 1;
            // With kind 1, the flags 1 1 0 1 give two quads: one over tiles 0 and 1, one over tile
            // 3.
            while (end < cols && flags[size_t(ty) * size_t(cols) + size_t(end)] == kind)
                ++end;
            const float x0 = float(tx * tile) / float(w), x1 = float(std::min(w, end * tile)) / float(w);
            // Twelve floats, six vertices of x and y; the callers divide by two to get vertex
            // counts.
            out.insert(out.end(), {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
            // The loop's own increment then moves on to `end`, the first tile after the run.
            tx = end - 1;
        }
    }
}

} // namespace

PostProcess::PostProcess(bool es) : es_(es) {
    bright_ = BuildScenePass(kBright, false, es);
    composite_ = BuildScenePass(kComposite, false, es);
    // Software rasterisers run the whole composite on every pixel, bloom or not; on a GPU
    // reading the bloom back would stall the frame for less than it saves.
    tiledComposite = SoftwareRaster();
    tileBloom_ = BuildScenePass(kComposite, false, es, "", kTileVertex);
    tilePlain_ = BuildScenePass(kComposite, false, es, "#define NO_BLOOM\n", kTileVertex);
    blur_ = BuildProgram(kFullScreenVertex, kBlur, es);
    tileBlur_ = BuildProgram(kTileVertex, kBlur, es);
    for (GLuint p : {blur_, tileBlur_})
        if (p) {
            glUseProgram(p);
            glUniform1i(Loc(p, "uSource"), 0);
            glUseProgram(0);
        }
    // Stays without attributes: a core context draws nothing without a vertex array bound, even
    // when the shader uses only gl_VertexID.
    glGenVertexArrays(1, &vao_);
    glGenVertexArrays(1, &tileVao_);
    glGenBuffers(1, &tileVbo_);
    glBindVertexArray(tileVao_);
    glBindBuffer(GL_ARRAY_BUFFER, tileVbo_);
    glEnableVertexAttribArray(0);
    // The vertex array remembers tileVbo_ from this call on, so unbinding the buffer below does no
    // harm and later refills of it are picked up without setting the attribute again.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Deletes GL objects, so the context must still be current.
PostProcess::~PostProcess() {
    for (GLuint p :
         {bright_, blur_, composite_, brightHdr_, compositeHdr_, tileBloom_, tilePlain_, tileBlur_})
        if (p) glDeleteProgram(p);
    glDeleteVertexArrays(1, &vao_);
    glDeleteVertexArrays(1, &tileVao_);
    glDeleteBuffers(1, &tileVbo_);
}

// `beforeScreen` runs once on each path, before anything is drawn to the window's framebuffer, so
// a caller can still show what that holds. Past the validity check, scissor, depth test, blending
// and culling are left off, while depth writes are switched back on.
void PostProcess::present(const RenderTarget& scene, int width, int height, bool effects,
                          const std::function<void()>& beforeScreen) {
    const auto screenFree = [&] {
        if (beforeScreen) beforeScreen();
    };
    // Without a scene the window is left as it is, but the caller's callback still has to run.
    if (!scene.valid()) {
        screenFree();
        return;
    }
    // The scissor would cut off clears and blits as well as draws.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    if (effects && scene.hdr() && !hdrBuilt_) {
        // Only the higher levels draw into a float target: built the first time one is shown.
        brightHdr_ = BuildScenePass(kBright, true, es_);
        compositeHdr_ = BuildScenePass(kComposite, true, es_);
        // Set even if a build failed, so a broken shader is not compiled and logged again each
        // frame; the zero program then leads to the plain copy below.
        hdrBuilt_ = true;
    }
    const GLuint bright = scene.hdr() ? brightHdr_ : bright_;
    const GLuint composite = scene.hdr() ? compositeHdr_ : composite_;
    if (!effects || !bright || !blur_ || !composite) {
        // Only scaling: one filtered copy.
        screenFree();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, scene.width(), scene.height(), 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          scene.width() == width && scene.height() == height ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Clears obey the depth mask too: left off, a later depth clear would do nothing.
        glDepthMask(GL_TRUE);
        return;
    }
    // At least one texel, since a scene under four pixels wide or high would divide to zero.
    const int bw = std::max(1, scene.width() / 4), bh = std::max(1, scene.height() / 4);
    // The blur goes from A to B along x and back from B to A along y, so the finished bloom is in
    // bloomA_. Two targets are needed because GL does not define reading a texture while drawing
    // into it.
    bloomA_.ensure(bw, bh, scene.hdr(), false);
    bloomB_.ensure(bw, bh, scene.hdr(), false);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);

    glUseProgram(bright);
    // One step in scene texels. At an exact quarter, the centre of bloom texel i lies at 4i + 2,
    // so the taps fall at 4i + 1 and 4i + 3, each on the corner shared by four texels, and the
    // bilinear filter averages them.
    glUniform2f(Loc(bright, "uTexel"), 1.0f / float(scene.width()), 1.0f / float(scene.height()));
    // A plain target holds nothing above white: there the brightest parts bloom.
    glUniform1f(Loc(bright, "uThreshold"), scene.hdr() ? bloomThreshold : bloomThreshold * 0.7f);
    glBindTexture(GL_TEXTURE_2D, scene.texture());
    DrawInto(bloomA_);

    // If one of the tile programs failed to build, the full-screen passes take over.
    const bool tiled = tiledComposite && !scene.hdr() && tileBloom_ && tilePlain_ && tileBlur_;
    if (tiled) {
        // Most of a frame has no bloom: only what the bright pass lit, widened by the blur's
        // reach, is blurred and composited with it. The bloom is 8-bit here, so "none" is
        // exact and the picture does not change.
        bloomPixels_.resize(size_t(bw) * size_t(bh) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, bloomA_.framebuffer());
        // Rows are packed without padding, matching the bw * bh * 4 bytes reserved. The setting
        // stays at 1 afterwards.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, bloomPixels_.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // Nothing is left to draw: the cheapest moment for a swap, which waits for all of it.
        screenFree();
        lit_.resize(size_t(bw) * size_t(bh));
        // Alpha is left out: the bright pass writes 1 there, which would mark the whole area as
        // lit.
        for (size_t i = 0; i < lit_.size(); ++i)
            lit_[i] = (bloomPixels_[i * 4] | bloomPixels_[i * 4 + 1] | bloomPixels_[i * 4 + 2]) ? 1 : 0;
        litArea_.build(lit_, bw, bh);
        // The first pass spreads light sideways only, so tiles above and below a lit texel can be
        // skipped.
        blurTiles(bloomA_, bloomB_, {1.0f / float(bw), 0.0f}, {kBlurReach, 0});
        // Blurs along y only but needs the reach on both axes: litArea_ describes the bright pass,
        // and by now the first pass has carried its light up to four texels sideways.
        blurTiles(bloomB_, bloomA_, {0.0f, 1.0f / float(bh)}, {kBlurReach, kBlurReach});
        glBindVertexArray(vao_);
    } else {
        screenFree();
        glUseProgram(blur_);
        glUniform2f(Loc(blur_, "uStep"), 1.0f / float(bw), 0.0f);
        glBindTexture(GL_TEXTURE_2D, bloomA_.texture());
        DrawInto(bloomB_);
        glUniform2f(Loc(blur_, "uStep"), 0.0f, 1.0f / float(bh));
        glBindTexture(GL_TEXTURE_2D, bloomB_.texture());
        DrawInto(bloomA_);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glBindTexture(GL_TEXTURE_2D, scene.texture());
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloomA_.texture());
    // Clamped so that the vignette factor stays within 0..1 and cannot turn colours negative.
    const float strength = bloomStrength, vig = std::clamp(vignette, 0.0f, 1.0f);
    const float aspect = float(width) / float(std::max(height, 1));
    if (tiled) {
        drawTiles(bw, bh, width, height, strength, vig, aspect);
    } else {
        SetCompositeUniforms(composite, strength, vig, aspect);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDepthMask(GL_TRUE);
}

// Relies on litArea_ having been built at the size of `to`, and on texture unit 0 being active.
// The two targets must differ.
void PostProcess::blurTiles(const RenderTarget& from, const RenderTarget& to, glm::vec2 step,
                            glm::ivec2 reach) {
    // Where no lit texel is within `reach` of a tile, its blur is exactly black.
    const int w = to.width(), h = to.height();
    constexpr int tile = kTile / 4; // a composite tile's share of the bloom
    const int cols = (w + tile - 1) / tile, rows = (h + tile - 1) / tile;
    tiles_.assign(size_t(cols) * size_t(rows), 0);
    // Tile 1 covers texels 16..31, so with a reach of 4 along x it is drawn if something is lit in
    // 12..35.
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < cols; ++tx)
            tiles_[size_t(ty) * size_t(cols) + size_t(tx)] =
                litArea_.any(tx * tile - reach.x, ty * tile - reach.y, (tx + 1) * tile - 1 + reach.x,
                             (ty + 1) * tile - 1 + reach.y)
                    ? 1
                    : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, to.framebuffer());
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1); // what the blur gives where nothing is lit
    // Skipped tiles get no draw, so without the clear they would keep the bloom of an earlier
    // frame.
    glClear(GL_COLOR_BUFFER_BIT);
    tileCorners_[0].clear();
    AppendTileQuads(tiles_, tile, w, h, 1, tileCorners_[0]);
    // Nothing is lit near here, so the cleared target is already the finished blur.
    if (tileCorners_[0].empty()) return;
    glBindVertexArray(tileVao_);
    glBindBuffer(GL_ARRAY_BUFFER, tileVbo_);
    // Replaces the whole store instead of writing into it, as earlier draws may still be reading
    // the old corners.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(tileCorners_[0].size() * sizeof(float)), tileCorners_[0].data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(tileBlur_);
    glUniform2f(Loc(tileBlur_, "uStep"), step.x, step.y);
    glBindTexture(GL_TEXTURE_2D, from.texture());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(tileCorners_[0].size() / 2));
}

// Splits the composite between two programs. Expects present to have bound the window's
// framebuffer, its viewport and both textures.
void PostProcess::drawTiles(int bw, int bh, int width, int height, float strength, float vig, float aspect) {
    // Reuses tiles_, now for screen tiles; the blur's flags are no longer needed.
    BloomTiles(litArea_, width, height, kTile, kBlurReach, tiles_);
    // The bloom's quads first, then the rest with the cheaper program.
    for (auto& corners : tileCorners_)
        corners.clear();
    // Kinds 1 and 0 together cover each tile exactly once, so the quads leave no gap and shade no
    // pixel twice.
    AppendTileQuads(tiles_, kTile, width, height, 1, tileCorners_[0]);
    AppendTileQuads(tiles_, kTile, width, height, 0, tileCorners_[1]);
    // Taken before the plain quads are appended, as it marks where they begin.
    const size_t bloomFloats = tileCorners_[0].size();
    tileCorners_[0].insert(tileCorners_[0].end(), tileCorners_[1].begin(), tileCorners_[1].end());
    glBindVertexArray(tileVao_);
    glBindBuffer(GL_ARRAY_BUFFER, tileVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(tileCorners_[0].size() * sizeof(float)), tileCorners_[0].data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // One bloom quad and two plain ones make 36 floats, the first 12 for bloom: vertices 0..5 go
    // to tileBloom_ and 6..17 to tilePlain_.
    const GLsizei bloomVertices = GLsizei(bloomFloats / 2), allVertices = GLsizei(tileCorners_[0].size() / 2);
    if (bloomVertices > 0) {
        SetCompositeUniforms(tileBloom_, strength, vig, aspect);
        glDrawArrays(GL_TRIANGLES, 0, bloomVertices);
    }
    if (allVertices > bloomVertices) {
        SetCompositeUniforms(tilePlain_, strength, vig, aspect);
        glDrawArrays(GL_TRIANGLES, bloomVertices, allVertices - bloomVertices);
    }
}

// Mirrors the passes of present: sources, sampler units, texture formats, targets and vertex
// layout. A change to a pass there has to be repeated here, or the warmed draw no longer matches
// the real one. The tiled way lists four draws, the full-screen way three.
std::vector<WarmDraw> PostProcess::warmDraws(int sceneWidth, int sceneHeight, bool hdr) const {
    // A power of two has a single bit set, so n & (n - 1) is 0 for 64 but not for 270; zero and
    // negative sizes are ruled out first.
    const auto pot = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
    // The same quarter size as in present.
    const int bw = std::max(1, sceneWidth / 4), bh = std::max(1, sceneHeight / 4);
    WarmTexture scene, bloom;
    if (hdr) {
        scene.internalFormat = GL_R11F_G11F_B10F;
        scene.format = GL_RGB;
        scene.type = GL_HALF_FLOAT;
    }
    // Copied before the size flags are set: the bloom shares the scene's format but not its
    // dimensions.
    bloom = scene;
    scene.potWidth = pot(sceneWidth);
    scene.potHeight = pot(sceneHeight);
    bloom.potWidth = pot(bw);
    bloom.potHeight = pot(bh);
    const WarmTarget bloomTarget = hdr ? WarmTarget::ColorFloat : WarmTarget::Color;
    const std::vector<std::pair<std::string, int>> sceneUnits = {{"uScene", 0}, {"uBloom", 1}};
    const auto pass = [&](std::string vertex, std::string fragment, WarmTarget target, WarmVertices vertices,
                          std::vector<WarmTexture> textures, bool scenePass) {
        WarmDraw d;
        d.vertex = std::move(vertex);
        d.fragment = std::move(fragment);
        // The same units that the constructor and BuildScenePass give the real programs.
        d.samplers = scenePass ? sceneUnits : std::vector<std::pair<std::string, int>>{{"uSource", 0}};
        d.textures = std::move(textures);
        d.target = target;
        d.vertices = vertices;
        // present turns depth writes off for its passes.
        d.depthWrite = false;
        return d;
    };
    std::vector<WarmDraw> out;
    out.push_back(pass(kFullScreenVertex, ScenePassSource(kBright, hdr, ""), bloomTarget, WarmVertices::None,
                       {scene}, true));
    // The same choice as `tiled` in present, apart from its check that the tile programs were
    // built.
    if (tiledComposite && !hdr) {
        out.push_back(pass(kTileVertex, kBlur, bloomTarget, WarmVertices::Corners, {bloom}, false));
        out.push_back(pass(kTileVertex, ScenePassSource(kComposite, false, ""), WarmTarget::Window,
                           WarmVertices::Corners, {scene, bloom}, true));
        // Lists the bloom texture too, though this variant does not sample it, because drawTiles
        // leaves it bound for both programs.
        out.push_back(pass(kTileVertex, ScenePassSource(kComposite, false, "#define NO_BLOOM\n"),
                           WarmTarget::Window, WarmVertices::Corners, {scene, bloom}, true));
    } else {
        out.push_back(pass(kFullScreenVertex, kBlur, bloomTarget, WarmVertices::None, {bloom}, false));
        out.push_back(pass(kFullScreenVertex, ScenePassSource(kComposite, hdr, ""), WarmTarget::Window,
                           WarmVertices::None, {scene, bloom}, true));
    }
    return out;
}

} // namespace eng::gl
