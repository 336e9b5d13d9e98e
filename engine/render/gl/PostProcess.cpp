#include "engine/render/gl/PostProcess.h"

#include "engine/render/gl/GlShader.h"
#include "engine/render/gl/Shaders.h"

#include <algorithm>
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
    return min(x, vec3(knee)) + (1.0 - knee) * (1.0 - exp(-over / (1.0 - knee)));
}
void main() {
    vec3 c = sceneFromGamma(texture(uScene, vUv).rgb);
    c += texture(uBloom, vUv).rgb * uBloomStrength;
    vec3 display = gammaFromLinear(shoulder(c));
    vec2 d = (vUv - 0.5) * vec2(uAspect, 1.0);
    float v = smoothstep(0.35, 0.95, length(d) * 1.25);
    display *= 1.0 - uVignette * v;
    oColor = vec4(display, 1.0);
}
)";

GLint Loc(GLuint p, const char* name) {
    return glGetUniformLocation(p, name);
}

// The scene's decode differs between plain and float targets (see kGammaCurves).
GLuint BuildScenePass(const char* body, bool hdr, bool es) {
    const std::string fs = std::string(hdr ? "#define HDR_TARGET\n" : "") + glsl::kGammaCurves + body;
    const GLuint p = BuildProgram(kFullScreenVertex, fs.c_str(), es);
    if (!p) return 0;
    glUseProgram(p);
    glUniform1i(Loc(p, "uScene"), 0);
    glUniform1i(Loc(p, "uBloom"), 1);
    glUseProgram(0);
    return p;
}

void DrawInto(const RenderTarget& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer());
    glViewport(0, 0, t.width(), t.height());
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

} // namespace

PostProcess::PostProcess(bool es) : es_(es) {
    bright_ = BuildScenePass(kBright, false, es);
    composite_ = BuildScenePass(kComposite, false, es);
    blur_ = BuildProgram(kFullScreenVertex, kBlur, es);
    if (blur_) {
        glUseProgram(blur_);
        glUniform1i(Loc(blur_, "uSource"), 0);
        glUseProgram(0);
    }
    glGenVertexArrays(1, &vao_);
}

PostProcess::~PostProcess() {
    for (GLuint p : {bright_, blur_, composite_, brightHdr_, compositeHdr_})
        if (p) glDeleteProgram(p);
    glDeleteVertexArrays(1, &vao_);
}

void PostProcess::present(const RenderTarget& scene, int width, int height, bool effects) {
    if (!scene.valid()) return;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    if (effects && scene.hdr() && !hdrBuilt_) {
        // Only the higher levels draw into a float target: built the first time one is shown.
        brightHdr_ = BuildScenePass(kBright, true, es_);
        compositeHdr_ = BuildScenePass(kComposite, true, es_);
        hdrBuilt_ = true;
    }
    const GLuint bright = scene.hdr() ? brightHdr_ : bright_;
    const GLuint composite = scene.hdr() ? compositeHdr_ : composite_;
    if (!effects || !bright || !blur_ || !composite) {
        // Only scaling: one filtered copy.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, scene.width(), scene.height(), 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          scene.width() == width && scene.height() == height ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDepthMask(GL_TRUE);
        return;
    }
    const int bw = std::max(1, scene.width() / 4), bh = std::max(1, scene.height() / 4);
    bloomA_.ensure(bw, bh, scene.hdr(), false);
    bloomB_.ensure(bw, bh, scene.hdr(), false);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);

    glUseProgram(bright);
    glUniform2f(Loc(bright, "uTexel"), 1.0f / float(scene.width()), 1.0f / float(scene.height()));
    // A plain target holds nothing above white: there the brightest parts bloom.
    glUniform1f(Loc(bright, "uThreshold"), scene.hdr() ? bloomThreshold : bloomThreshold * 0.7f);
    glBindTexture(GL_TEXTURE_2D, scene.texture());
    DrawInto(bloomA_);

    glUseProgram(blur_);
    glUniform2f(Loc(blur_, "uStep"), 1.0f / float(bw), 0.0f);
    glBindTexture(GL_TEXTURE_2D, bloomA_.texture());
    DrawInto(bloomB_);
    glUniform2f(Loc(blur_, "uStep"), 0.0f, 1.0f / float(bh));
    glBindTexture(GL_TEXTURE_2D, bloomB_.texture());
    DrawInto(bloomA_);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glUseProgram(composite);
    glUniform1f(Loc(composite, "uBloomStrength"), bloomStrength);
    glUniform1f(Loc(composite, "uVignette"), std::clamp(vignette, 0.0f, 1.0f));
    glUniform1f(Loc(composite, "uAspect"), float(width) / float(std::max(height, 1)));
    glBindTexture(GL_TEXTURE_2D, scene.texture());
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloomA_.texture());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDepthMask(GL_TRUE);
}

} // namespace eng::gl
