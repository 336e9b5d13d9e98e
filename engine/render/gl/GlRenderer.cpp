#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/GlShader.h"

#include "engine/render/Camera.h"
#include "engine/render/Culling.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Occluder.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ReflectionProbe.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screen.h"
#include "engine/render/gl/PostProcess.h"
#include "engine/render/gl/ReflectionCapture.h"
#include "engine/render/gl/RenderTarget.h"
#include "engine/render/gl/ShaderWarmup.h"
#include "engine/render/gl/Shaders.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/ui/Font.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

// stb is C written for every compiler; its warnings are not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace eng {
namespace {

// Cached GPU objects not used for this many frames are freed.
constexpr long long kEvictAfterFrames = 300;
// Tall things up-sun of the view still cast into it (metres).
constexpr float kCasterReach = 150.0f;
// Casters narrower than this (radians, as the camera sees them) cast no shadow worth a draw.
constexpr float kMinCasterAngle = 0.006f;
// A caster whose place and mesh have not changed for this many frames counts as still: its
// depth is kept from frame to frame, and only what moves is drawn again.
constexpr long long kStillAfterFrames = 30;
// A still caster this large is drawn into the kept map by clusters of nearby triangles, so a
// strip that comes into the map draws the few that reach it rather than the whole mesh.
constexpr size_t kClusterTriangles = 256;
constexpr size_t kClusteredCasterTriangles = 4 * kClusterTriangles;
// Kept casters that move or go in one frame are cleared out of the kept map where they were,
// and what stays there drawn again; beyond this many, the whole map is drawn again instead.
constexpr size_t kMostVacatedPerFrame = 16;
// Surfaces narrower than this (radians across, as the camera sees them) hide too little to
// pay for their second trip through vertex shading and triangle set-up in the depth
// pre-pass; the lit pass writes their depth itself.
constexpr float kMinPrepassAngle = 0.3f;

// What the last draw left in a lit program's per-draw uniforms. llvmpipe hands the whole
// fragment stage's constants over again on the next draw whenever one of them is set
// (~9 us a draw on the calling thread), so values a draw shares with the one before are
// not set again.
struct DrawUniforms {
    bool valid = false;
    glm::mat4 model{0.0f};
    glm::vec4 color{0.0f}, uvST{0.0f};
    glm::vec3 emission{0.0f};
    int kind = -1;
    float smoothness = -1, metallic = -1, envStrength = -1;
};

struct Program {
    GLuint id = 0;
    DrawUniforms drawn; // lit programs only
    std::unordered_map<std::string, GLint> locations;
    GLint loc(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint l = glGetUniformLocation(id, name);
        locations.emplace(name, l);
        return l;
    }
    void build(const char* vs, const char* fs, bool es) { id = gl::BuildProgram(vs, fs, es); }
};

// The overlay's uniforms are set per command, so their locations are looked up once.
struct OverlayProgram {
    GLuint id = 0;
    GLint mvp = -1, flip = -1, clip = -1;
    void build(const char* defines, bool es) {
        const std::string fs = std::string(defines) + glsl::kOverlayFragment;
        id = gl::BuildProgram(glsl::kOverlayVertex, fs.c_str(), es);
        if (!id) return;
        mvp = glGetUniformLocation(id, "uMVP");
        flip = glGetUniformLocation(id, "uFlipV");
        clip = glGetUniformLocation(id, "uClip");
        glUseProgram(id);
        glUniform1i(glGetUniformLocation(id, "uTex"), 0);
        glUseProgram(0);
    }
};

struct GpuMesh {
    GLuint vao = 0, ebo = 0, vbo[4] = {0, 0, 0, 0};
    uint64_t version = 0;
    bool hasNormals = false, hasUvs = false, hasColors = false;
    long long lastUsed = 0;
    // The shadow pass's copy of a large still caster's triangles, grouped by place.
    GLuint clusterVao = 0, clusterEbo = 0;
    bool clustered = false; // tried for this version (a small mesh gets no clusters)
    std::vector<TriangleCluster> clusters;
    std::vector<uint32_t> clusterIndices;
};

struct GpuTexture {
    GLuint tex = 0, fbo = 0, depth = 0;
    uint64_t version = 0;
    int width = 0, height = 0;
    long long lastUsed = 0;
    long long lastSampled = -1; // frame it was last drawn with
    bool rendered = false;      // a camera has drawn into it
};

glm::vec3 toLinear(glm::vec3 c) {
    return glm::pow(glm::max(c, glm::vec3(0.0f)), glm::vec3(2.2f));
}

// The highlight's exponent and energy normalisation for a smoothness, worked out once a draw.
glm::vec2 specularOf(float smoothness) {
    const float shininess = std::exp2(10.0f * std::clamp(smoothness, 0.0f, 1.0f) + 1.0f);
    return {shininess, (shininess + 8.0f) / 25.13f};
}

struct ParticleVertex {
    glm::vec3 pos;
    glm::vec2 uv;
    glm::vec4 color;
};

// The lit program's variants: float targets keep values above white, which the fitted
// display curves do not cover; the shadow lookups, the environment reflection and the
// texture fetch are left out of the draws that need none of them, the exponential fog out
// of the frames with linear fog or none. The bits from kLitFog up hold for a whole frame.
constexpr int kLitShadow = 1, kLitEnv = 2, kLitTex = 4, kLitFog = 8, kLitHdr = 16, kLitVariants = 32;

std::string litFragmentSource(int variant) {
    std::string defines;
    if (variant & kLitHdr) defines += "#define HDR_TARGET\n";
    if (variant & kLitShadow) defines += "#define SUN_SHADOW\n";
    if (variant & kLitEnv) defines += "#define ENV_REFLECTION\n";
    if (variant & kLitTex) defines += "#define ALBEDO_TEXTURE\n";
    if (variant & kLitFog) defines += "#define FOG_CURVE\n";
    return defines + glsl::kGammaCurves + glsl::kLitExtras + glsl::kLitFragment;
}

bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// A picture as upload() and setAnisotropy() leave it, for a warm-up draw.
gl::WarmTexture warmTextureOf(const Texture& t, float anisotropy) {
    gl::WarmTexture w;
    const bool bilinear = t.filter == FilterMode::Bilinear;
    const bool mips = t.mipmaps && !t.isRenderTarget();
    w.mipmaps = mips;
    w.minFilter = mips ? (bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                       : (bilinear ? GL_LINEAR : GL_NEAREST);
    w.magFilter = bilinear ? GL_LINEAR : GL_NEAREST;
    w.wrap = t.wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    w.potWidth = isPowerOfTwo(t.width());
    w.potHeight = isPowerOfTwo(t.height());
    if (!t.isRenderTarget() && t.format() == TextureFormat::Alpha8) {
        w.internalFormat = GL_R8;
        w.format = GL_RED;
        w.alphaFromRed = true;
    }
    w.anisotropy = mips ? anisotropy : 1.0f;
    return w;
}

// What the scene's compiled draws depend on, beside the programs themselves.
struct WarmState {
    gl::WarmTarget scene = gl::WarmTarget::Window;
    bool post = false, hdr = false;
    glm::ivec2 size{0};
    int frameBits = 0, shadowSize = 0;
    float anisotropy = 1.0f;
    bool operator==(const WarmState&) const = default;
};

// What a shadow caster looked like when last seen, to tell still casters from moving ones.
struct CasterTrack {
    glm::mat4 model{1.0f};
    const Mesh* mesh = nullptr;
    uint64_t meshVersion = 0;
    long long changed = 0; // frame its place or mesh last changed
    long long seen = 0;
    bool kept = false; // its depth is in the kept map
    glm::vec3 boxMin{0.0f}, boxMax{0.0f};
};

struct DrawItem {
    MeshRenderer* renderer;
    GpuMesh* gpu;
    const Material* material;
    Mesh::SubMesh range;
    float distance;
    bool prepass = true; // its depth is laid down by the pre-pass
    // Set just before the colour pass (see litStateOf).
    int variant = 0;
    GLuint env = 0, texture = 0;
    float envStrength = 0;
    // Rank of the material's nearest draw, and of this draw, in front-to-back order.
    size_t materialRank = 0, rank = 0;
};

} // namespace

struct GlRenderer::Impl {
    bool es = false;
    Program lit, depth, prepass, sky;
    OverlayProgram overlay, overlayClip, overlaySolid;
    // `lit` is the variant in use; the others wait here (its own slot is empty meanwhile).
    Program litStore[kLitVariants];
    int litVariant = kLitShadow;
    bool litHdr = false, frameShadows = false;
    int litFrame = 0; // the variant bits this frame's draws share (kLitFog, kLitHdr)
    GLuint emptyVao = 0, overlayVao = 0, overlayVbo = 0, overlayEbo = 0;
    GLuint whiteTex = 0, puffTex = 0;
    GLuint particleVao = 0, particleVbo = 0, particleEbo = 0;
    std::vector<ParticleVertex> particleVertices;
    std::vector<uint32_t> particleIndices;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 2048;
    bool shadowValid = false;
    // The still casters' depth alone, kept while those casters stay as they were; a frame
    // slides it with the view, draws what came into view, then copies it and draws only
    // what moves (or reads it as it is).
    GLuint stillFbo = 0, stillTex = 0;
    bool stillValid = false;
    glm::mat4 stillLightView{1.0f};
    glm::ivec2 stillCorner{0};
    glm::ivec4 stillPixels{0}; // the part of the kept map that holds depth
    float stillTexel = 0, stillNear = 0, stillFar = 0;
    std::unordered_map<const MeshRenderer*, CasterTrack> casterTracks;
    std::vector<std::pair<MeshRenderer*, GpuMesh*>> stillCasters, movingCasters, freshCasters, partCasters;
    std::vector<std::pair<glm::vec3, glm::vec3>> vacated; // world boxes kept casters left this frame
    std::vector<GLsizei> runCounts;
    std::vector<const void*> runOffsets;
    GLuint frameShadowTex = 0; // the map the lit pass reads this frame
    glm::mat4 shadowMatrix{1.0f};
    float shadowTexelWorld = 0.05f;
    glm::vec4 shadowRegion{0, 0, 1, 1};
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    long long frame = 0;
    std::vector<DrawItem> opaque, transparent;
    std::vector<const DrawItem*> litOrder;
    std::unordered_map<const Material*, size_t> materialRanks;
    std::vector<OcclusionVolume> occlusion;
    std::vector<glm::vec3> depthMasks; // triangles, world space
    GLuint maskVao = 0, maskVbo = 0;
    std::vector<Submission>* submissions = nullptr;
    std::vector<const OverlayBatch*> overlays;
    std::unordered_map<const Camera*, long long> lastDrawn; // render-texture cameras only
    // What the quality settings ask for this frame (see applyQuality).
    gl::RenderTarget sceneTarget;
    std::unique_ptr<gl::PostProcess> post;
    gl::ReflectionCapture probes;
    bool toSceneTarget = false, hdrOut = false;
    float drawDistance = 1e9f, shadowDistanceScale = 1.0f;
    float anisotropy = 1.0f, maxAnisotropySupported = 1.0f;
    // An overlay seen square on (the screen's, a canvas faced head-on) gains nothing from
    // anisotropy but pays for it on every text pixel; its mipmapped pictures go through
    // these instead (by filter and wrap).
    GLuint screenSamplers[4] = {};
    long long distanceCulled = 0;
    std::unique_ptr<gl::ShaderWarmup> warmup;
    std::function<void()> warmupRelease;
    std::optional<WarmState> warmQueued, warmFirst;
    // Software GL draws nothing of a pass until a flush (or a change of target), while the
    // main thread waits at the next read-back or swap: long passes are handed over at once.
    // A GPU gains nothing, and one that draws in tiles would store and reload them.
    bool softwareGl = false;
    void flushInSoftware() const {
        if (softwareGl) glFlush();
    }
    // The platform's swap, called for the last frame before this one first draws on screen.
    std::function<void()> present;
    bool heldFrame = false;
    void showHeldFrame() {
        if (!heldFrame) return;
        heldFrame = false;
        present();
    }

    void applyQuality(QualityState& state);
    void selectLit(int variant);
    int litVariantFor(const MeshRenderer& r, bool env) const;
    void setLitFrameUniforms(const Camera& cam, Light* sun);
    void setAnisotropy(GLuint tex, bool mips);
    GLuint screenSampler(const Texture& t);

    GpuMesh* upload(const Mesh& m);
    GpuTexture* upload(const Texture& t);
    GLuint textureId(const Texture* t);
    void createShadowMap();
    bool makeDepthMap(GLuint& tex, GLuint& fbo) const;
    void renderShadows(Camera* view, Light* sun, Stats& stats);
    void drawCasters(const std::vector<std::pair<MeshRenderer*, GpuMesh*>>& casters, const glm::mat4& lightVP,
                     Stats& stats, const FrustumPlanes* within = nullptr);
    void clusterCaster(GpuMesh& g, const Mesh& m);
    void renderCamera(Camera& cam, Light* sun, Stats& stats, bool drawWorldOverlays);
    void setFrameUniforms(const Camera& cam, Light* sun);
    void litStateOf(DrawItem& d);
    void drawItem(const DrawItem& d, Stats& stats);
    void drawDepthPrepass(const Camera& cam, Stats& stats);
    void gatherOccluders(const Camera& cam, const FrustumPlanes& planes, bool withMasks);
    void drawOverlay(const OverlayBatch& b, const glm::mat4& mvp, bool squareOn, bool screen);
    void createParticleResources();
    void drawParticles(const Camera& cam, Light* sun, Stats& stats);
    void evict();
    std::vector<gl::WarmDraw> screenWarmDraws() const;
    WarmState warmStateNow() const;
    WarmState warmStateExpected(const RenderQuality::Expected& e) const;
    std::vector<gl::WarmDraw> sceneWarmDraws(const WarmState& s) const;
    void queueWarmDraws();
    void endWarmup();
};

GlRenderer::GlRenderer() : GlRenderer(WarmupContexts{}) {}

GlRenderer::GlRenderer(WarmupContexts warmup) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.es = !epoxy_is_desktop_gl();
    if (warmup.count > 0) {
        // First, so the loading screen's draws are being compiled while this thread builds.
        d.warmupRelease = std::move(warmup.release);
        d.warmup = std::make_unique<gl::ShaderWarmup>(warmup.count, d.es, std::move(warmup.bind));
        d.warmup->add(d.screenWarmDraws());
    } else if (warmup.release) {
        warmup.release();
    }
    for (int v = 0; v < kLitFog; ++v)
        d.selectLit(v);
    d.selectLit(kLitShadow);
    d.depth.build(glsl::kDepthVertex, glsl::kDepthFragment, d.es);
    d.prepass.build(glsl::kPrepassVertex, glsl::kDepthFragment, d.es);
    d.sky.build(glsl::kSkyVertex, glsl::kSkyFragment, d.es);
    d.overlay.build("", d.es);
    d.overlayClip.build("#define CLIP\n", d.es);
    d.overlaySolid.build("#define SOLID\n", d.es);

    glGenVertexArrays(1, &d.emptyVao);
    glGenVertexArrays(1, &d.overlayVao);
    glGenBuffers(1, &d.overlayVbo);
    glGenBuffers(1, &d.overlayEbo);
    glBindVertexArray(d.overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.overlayVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.overlayEbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          (void*)offsetof(OverlayVertex, pos));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          (void*)offsetof(OverlayVertex, uv));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(OverlayVertex),
                          (void*)offsetof(OverlayVertex, rgba));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &d.whiteTex);
    glBindTexture(GL_TEXTURE_2D, d.whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The shadow map waits for the first frame's quality level, so no map of another size
    // is made and thrown away (a freed big block also makes malloc keep later ones).
    d.createParticleResources();
    d.post = std::make_unique<gl::PostProcess>(d.es);
    d.softwareGl = gl::SoftwareRaster();
    if (!d.es) glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Core since 4.6, an extension before; without either the samplers stay at 1.
    if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        GLfloat most = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        d.maxAnisotropySupported = std::max(1.0f, most);
    }
    logInfo("render: ", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), " (",
            reinterpret_cast<const char*>(glGetString(GL_VERSION)), ")");
}

GlRenderer::~GlRenderer() {
    Impl& d = *impl_;
    d.endWarmup();
    for (auto& [k, m] : d.meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(4, m.vbo);
        glDeleteBuffers(1, &m.ebo);
        if (m.clusterVao) glDeleteVertexArrays(1, &m.clusterVao);
        if (m.clusterEbo) glDeleteBuffers(1, &m.clusterEbo);
    }
    for (auto& [k, t] : d.textures) {
        glDeleteTextures(1, &t.tex);
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    }
    glDeleteTextures(1, &d.whiteTex);
    for (GLuint s : d.screenSamplers)
        if (s) glDeleteSamplers(1, &s);
    glDeleteTextures(1, &d.puffTex);
    glDeleteVertexArrays(1, &d.particleVao);
    glDeleteBuffers(1, &d.particleVbo);
    glDeleteBuffers(1, &d.particleEbo);
    glDeleteTextures(1, &d.shadowTex);
    glDeleteFramebuffers(1, &d.shadowFbo);
    if (d.stillTex) glDeleteTextures(1, &d.stillTex);
    if (d.stillFbo) glDeleteFramebuffers(1, &d.stillFbo);
    glDeleteVertexArrays(1, &d.emptyVao);
    if (d.maskVao) glDeleteVertexArrays(1, &d.maskVao);
    if (d.maskVbo) glDeleteBuffers(1, &d.maskVbo);
    glDeleteVertexArrays(1, &d.overlayVao);
    glDeleteBuffers(1, &d.overlayVbo);
    glDeleteBuffers(1, &d.overlayEbo);
    for (Program* p : {&d.lit, &d.depth, &d.prepass, &d.sky})
        if (p->id) glDeleteProgram(p->id);
    for (OverlayProgram* p : {&d.overlay, &d.overlayClip, &d.overlaySolid})
        if (p->id) glDeleteProgram(p->id);
    for (Program& p : d.litStore)
        if (p.id) glDeleteProgram(p.id);
}

void GlRenderer::setSubmissionLog(std::vector<Submission>* log) {
    impl_->submissions = log;
}

void GlRenderer::setShadowMapSize(int size) {
    impl_->shadowSize = std::clamp(size, 256, 8192);
    impl_->createShadowMap();
}

void GlRenderer::Impl::createShadowMap() {
    makeDepthMap(shadowTex, shadowFbo);
    // The kept map is made again at the new size the first time it is wanted.
    if (stillTex) glDeleteTextures(1, &stillTex);
    if (stillFbo) glDeleteFramebuffers(1, &stillFbo);
    stillTex = stillFbo = 0;
    stillValid = false;
}

bool GlRenderer::Impl::makeDepthMap(GLuint& tex, GLuint& fbo) const {
    if (tex) glDeleteTextures(1, &tex);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // 16 bits: over the map's depth (its slice plus the casters' reach, ~300 m at most) a step
    // is under 5 mm, far below the receivers' 1.5-texel normal offset at every level; half
    // the memory of a 24-bit map, which software GL keeps in 32 bits.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) logWarning("render: shadow framebuffer incomplete; shadows off");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

void GlRenderer::Impl::createParticleResources() {
    // A soft round puff: every particle is drawn with it.
    constexpr int kSize = 32;
    std::vector<uint8_t> px(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float dx = (float(x) + 0.5f) / kSize * 2 - 1, dy = (float(y) + 0.5f) / kSize * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
            uint8_t* p = &px[size_t(y * kSize + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(a * a * (3 - 2 * a) * 255));
        }
    glGenTextures(1, &puffTex);
    glBindTexture(GL_TEXTURE_2D, puffTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &particleVbo);
    glGenBuffers(1, &particleEbo);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, particleEbo);
    glEnableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          (void*)offsetof(ParticleVertex, pos));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          (void*)offsetof(ParticleVertex, uv));
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          (void*)offsetof(ParticleVertex, color));
    glBindVertexArray(0);
}

// Each emitter's particles as camera-facing quads: one upload and one draw per emitter.
void GlRenderer::Impl::drawParticles(const Camera& cam, Light* sun, Stats& stats) {
    const glm::vec3 right = cam.transform().right(), up = cam.transform().up();
    const FrustumPlanes planes = FrustumPlanes::fromMatrix(cam.viewProjectionMatrix());
    bool started = false;
    for (ParticleSystem* ps : ParticleSystem::all()) {
        if (ps->particleCount() == 0 || !ps->isActiveAndEnabled() || ps->isDestroyPending()) continue;
        if (!(cam.cullingMask & (1u << (ps->layer() & 31)))) continue;
        particleVertices.clear();
        particleIndices.clear();
        glm::vec3 mn(1e30f), mx(-1e30f);
        for (const ParticleSystem::Particle& p : ps->particles()) {
            const glm::vec3 c = ps->worldPosition(p);
            const float h = ps->sizeAt(p) * 0.5f;
            const glm::vec4 col = ps->colorAt(p);
            const glm::vec3 r = right * h, u = up * h;
            const auto base = uint32_t(particleVertices.size());
            particleVertices.push_back({c - r - u, {0, 0}, col});
            particleVertices.push_back({c + r - u, {1, 0}, col});
            particleVertices.push_back({c + r + u, {1, 1}, col});
            particleVertices.push_back({c - r + u, {0, 1}, col});
            particleIndices.insert(particleIndices.end(),
                                   {base, base + 1, base + 2, base, base + 2, base + 3});
            mn = glm::min(mn, c - glm::vec3(h));
            mx = glm::max(mx, c + glm::vec3(h));
        }
        if (!planes.intersects(mn, mx)) continue;
        if (!started) {
            started = true;
            glDisable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            setFrameUniforms(cam, sun);
            selectLit(litFrame | kLitTex); // puffs take no shadow
            const glm::mat4 id(1.0f);
            const glm::mat3 id3(1.0f);
            glUniformMatrix4fv(lit.loc("uModel"), 1, GL_FALSE, glm::value_ptr(id));
            glUniformMatrix3fv(lit.loc("uNormalMat"), 1, GL_FALSE, glm::value_ptr(id3));
            glUniform4f(lit.loc("uColor"), 1, 1, 1, 1);
            glUniform1f(lit.loc("uSmooth"), 0.0f);
            glUniform2fv(lit.loc("uSpecular"), 1, glm::value_ptr(specularOf(0.0f)));
            glUniform1f(lit.loc("uMetal"), 0.0f);
            glUniform4f(lit.loc("uUvST"), 1, 1, 0, 0);
            lit.drawn.valid = false;
            glBindTexture(GL_TEXTURE_2D, puffTex);
            glBindVertexArray(particleVao);
            // Lit as a surface facing up: a puff scatters the sun toward every viewer, while
            // facing the camera left it black whenever the view looked toward the sun.
            glVertexAttrib3f(1, 0.0f, 1.0f, 0.0f);
            glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
        }
        // Lit like a surface (dust is dark at night), unless it glows.
        glUniform1i(lit.loc("uKind"), ps->unlit ? 1 : 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particleVertices.size() * sizeof(ParticleVertex)),
                     particleVertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(particleIndices.size() * 4), particleIndices.data(),
                     GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, GLsizei(particleIndices.size()), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += (long long)particleIndices.size() / 3;
    }
    if (started) glBindVertexArray(0);
}

GpuMesh* GlRenderer::Impl::upload(const Mesh& m) {
    GpuMesh& g = meshes[&m];
    g.lastUsed = frame;
    if (g.vao && g.version == m.version()) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(4, g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    g.version = m.version();
    g.clustered = false;
    g.clusters.clear();
    g.clusterIndices.clear();
    const size_t n = m.positions.size();
    g.hasNormals = m.normals.size() == n && n > 0;
    g.hasUvs = m.uvs.size() == n && n > 0;
    g.hasColors = m.colors.size() == n && n > 0;
    glBindVertexArray(g.vao);
    auto attrib = [&](int index, const void* data, size_t bytes, int comps, bool on) {
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo[index]);
        if (on) {
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
            glEnableVertexAttribArray(GLuint(index));
            glVertexAttribPointer(GLuint(index), comps, GL_FLOAT, GL_FALSE, 0, nullptr);
        } else {
            glDisableVertexAttribArray(GLuint(index));
        }
    };
    attrib(0, m.positions.data(), n * sizeof(glm::vec3), 3, n > 0);
    attrib(1, m.normals.data(), n * sizeof(glm::vec3), 3, g.hasNormals);
    attrib(2, m.uvs.data(), n * sizeof(glm::vec2), 2, g.hasUvs);
    attrib(3, m.colors.data(), n * sizeof(glm::vec4), 4, g.hasColors);
    // Indices that point past the vertices would read out of bounds on some drivers.
    std::vector<uint32_t> safe;
    const std::vector<uint32_t>* idx = &m.indices;
    for (uint32_t i : m.indices)
        if (i >= n) {
            safe = m.indices;
            for (uint32_t& k : safe)
                k = k < n ? k : 0;
            idx = &safe;
            break;
        }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx->size() * 4), idx->data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    return &g;
}

GpuTexture* GlRenderer::Impl::upload(const Texture& t) {
    GpuTexture& g = textures[&t];
    g.lastUsed = frame;
    if (g.tex && g.version == t.version() && g.width == t.width() && g.height == t.height()) return &g;
    if (!g.tex) glGenTextures(1, &g.tex);
    g.version = t.version();
    g.width = t.width();
    g.height = t.height();
    glBindTexture(GL_TEXTURE_2D, g.tex);
    const bool bilinear = t.filter == FilterMode::Bilinear;
    const bool mips = t.mipmaps && !t.isRenderTarget();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mips ? (bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                         : (bilinear ? GL_LINEAR : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, bilinear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t.wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t.isRenderTarget()) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        if (!g.fbo) glGenFramebuffers(1, &g.fbo);
        if (!g.depth) glGenRenderbuffers(1, &g.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, g.width, g.height);
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            logWarning("render: render texture ", g.width, "x", g.height, " incomplete");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        const bool alpha = t.format() == TextureFormat::Alpha8;
        const bool fits = t.pixels().size() == size_t(g.width) * size_t(g.height) * size_t(t.bytesPerPixel());
        const void* px = fits ? t.pixels().data() : nullptr;
        if (alpha) {
            // One channel read back as white with that alpha: the same samples as RGBA.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, g.width, g.height, 0, GL_RED, GL_UNSIGNED_BYTE, px);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        }
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        setAnisotropy(g.tex, mips);
        t.releasePixels(); // GL holds the picture now; a redrawable one is drawn again if read
    }
    return &g;
}

GLuint GlRenderer::Impl::textureId(const Texture* t) {
    if (!t || t->width() <= 0 || t->height() <= 0) return whiteTex;
    GpuTexture* g = upload(*t);
    g->lastSampled = frame;
    return g->tex;
}

void GlRenderer::Impl::evict() {
    std::erase_if(casterTracks, [&](const auto& e) { return frame - e.second.seen > kEvictAfterFrames; });
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (frame - it->second.lastUsed > kEvictAfterFrames) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(4, it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            if (it->second.clusterVao) glDeleteVertexArrays(1, &it->second.clusterVao);
            if (it->second.clusterEbo) glDeleteBuffers(1, &it->second.clusterEbo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (frame - it->second.lastUsed > kEvictAfterFrames) {
            glDeleteTextures(1, &it->second.tex);
            if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
            if (it->second.depth) glDeleteRenderbuffers(1, &it->second.depth);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::Impl::renderShadows(Camera* view, Light* sun, Stats& stats) {
    shadowValid = false;
    frameShadowTex = shadowTex;
    if (!view || !sun || sun->shadows == LightShadows::None || !shadowFbo) return;
    const RenderSettings& rs = RenderSettings::get();
    const float n = view->nearClipPlane,
                f = std::min(view->farClipPlane, std::max(rs.shadowDistance * shadowDistanceScale, n + 1.0f));
    const glm::vec3 camPos = view->transform().position();
    const ShadowFit fit =
        fitShadowMap(camPos, view->transform().rotation(), view->fieldOfView, view->aspect(), n, f,
                     sun->transform().forward(), shadowSize, kCasterReach);
    const glm::mat4& lightVP = fit.viewProjection;
    const FrustumPlanes planes = FrustumPlanes::fromMatrix(fit.cullProjection);
    const glm::ivec4 px(glm::floor(fit.region * float(shadowSize) + 0.5f));

    // Sort the casters into still and moving. A kept caster that moved or went while over
    // the map leaves its box to be drawn again without it; a new map is drawn again whole;
    // one that only came into view is added to it. A kept one stays a caster while it is
    // kept, however small it gets.
    const bool sameFrame = stillValid && stillLightView == fit.lightView && stillTexel == fit.texel &&
                           stillNear == fit.zNear && stillFar == fit.zFar;
    bool redraw = !sameFrame;
    stillCasters.clear();
    movingCasters.clear();
    freshCasters.clear();
    vacated.clear();
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->castShadows || !r->mesh || !r->isActiveAndEnabled() || r->isDestroyPending()) continue;
        if (!(view->cullingMask & (1u << (r->gameObject()->layer() & 31)))) continue;
        glm::vec3 mn, mx;
        r->worldBounds(mn, mx);
        if (!planes.intersects(mn, mx)) continue;
        const auto found = casterTracks.find(r);
        const bool wasKept = found != casterTracks.end() && found->second.kept && sameFrame;
        if (!wasKept && isNegligibleCaster(mn, mx, camPos, fit.texel, kMinCasterAngle)) continue;
        bool anyOpaque = false;
        for (size_t i = 0; i < r->mesh->subMeshCount(); ++i) {
            const Material* m = r->materialFor(i);
            if (!m || m->kind != MaterialKind::Transparent) anyOpaque = true;
        }
        if (!anyOpaque) continue;
        GpuMesh* g = upload(*r->mesh);
        CasterTrack& t = found != casterTracks.end() ? found->second : casterTracks[r];
        const glm::mat4& model = r->transform().localToWorldMatrix();
        if (t.seen == 0 || t.mesh != r->mesh.get() || t.meshVersion != r->mesh->version() ||
            t.model != model) {
            t.model = model;
            t.mesh = r->mesh.get();
            t.meshVersion = r->mesh->version();
            t.changed = frame;
            if (t.kept) vacated.emplace_back(t.boxMin, t.boxMax);
        }
        t.seen = frame;
        t.boxMin = mn;
        t.boxMax = mx;
        if (frame - t.changed >= kStillAfterFrames) {
            if (!g->clustered) clusterCaster(*g, *r->mesh);
            stillCasters.emplace_back(r, g);
            if (!t.kept) freshCasters.emplace_back(r, g);
        } else {
            movingCasters.emplace_back(r, g);
        }
    }
    for (auto& entry : casterTracks) {
        CasterTrack& t = entry.second;
        if (!t.kept || t.seen == frame) continue;
        // Gone from over the map (turned off, made see-through, destroyed), or moved off it:
        // its box is drawn again without it.
        if (planes.intersects(t.boxMin, t.boxMax)) vacated.emplace_back(t.boxMin, t.boxMax);
        t.kept = false;
    }

    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, shadowSize, shadowSize);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depth.id);
    auto scissor = [](glm::ivec2 lo, glm::ivec2 hi) {
        glScissor(lo.x, lo.y, std::max(hi.x - lo.x, 1), std::max(hi.y - lo.y, 1));
    };
    const glm::ivec2 lo(px.x, px.y), hi(px.z, px.w);

    // Where the kept depth lands in this frame's map, and what of the map it leaves empty.
    const glm::ivec2 shift = stillCorner - fit.corner;
    const glm::ivec2 keptLo = glm::max(lo, glm::ivec2(stillPixels.x, stillPixels.y) + shift),
                     keptHi = glm::min(hi, glm::ivec2(stillPixels.z, stillPixels.w) + shift);
    if (keptLo.x >= keptHi.x || keptLo.y >= keptHi.y || vacated.size() > kMostVacatedPerFrame) redraw = true;
    const bool haveStill = stillFbo || makeDepthMap(stillTex, stillFbo);
    const bool kept = haveStill;
    bool frameHasStill = false; // the frame's map already holds the kept depth
    if (!haveStill) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        scissor(lo, hi);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawCasters(stillCasters, lightVP, stats, &planes);
    } else if (redraw) {
        glBindFramebuffer(GL_FRAMEBUFFER, stillFbo);
        scissor(lo, hi);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawCasters(stillCasters, lightVP, stats, &planes);
    } else {
        const glm::ivec4 empty[4] = {{lo.x, lo.y, hi.x, keptLo.y},
                                     {lo.x, keptHi.y, hi.x, hi.y},
                                     {lo.x, keptLo.y, keptLo.x, keptHi.y},
                                     {keptHi.x, keptLo.y, hi.x, keptHi.y}};
        const bool slid = shift != glm::ivec2(0);
        if (slid) {
            // A map cannot be copied onto itself: the kept depth goes over through the frame's
            // map and comes back once the new parts are drawn.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
            scissor(lo, hi);
            glClear(GL_DEPTH_BUFFER_BIT);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo);
            glBlitFramebuffer(keptLo.x - shift.x, keptLo.y - shift.y, keptHi.x - shift.x, keptHi.y - shift.y,
                              keptLo.x, keptLo.y, keptHi.x, keptHi.y, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, slid ? shadowFbo : stillFbo);
        int drawn = 0;
        auto drawStillWithin = [&](glm::ivec2 partLo, glm::ivec2 partHi) {
            const FrustumPlanes part = FrustumPlanes::fromMatrix(fit.cullProjectionOf(partLo, partHi));
            partCasters.clear();
            for (const auto& c : stillCasters) {
                glm::vec3 mn, mx;
                c.first->worldBounds(mn, mx);
                if (part.intersects(mn, mx)) partCasters.push_back(c);
            }
            drawCasters(partCasters, lightVP, stats, &part);
            drawn += int(partCasters.size());
        };
        // Where a kept caster was: its texels in this frame's map, a texel wider all round.
        for (const auto& [boxMin, boxMax] : vacated) {
            glm::vec2 a(1e30f), b(-1e30f);
            for (int k = 0; k < 8; ++k) {
                const glm::vec3 p((k & 1) ? boxMax.x : boxMin.x, (k & 2) ? boxMax.y : boxMin.y,
                                  (k & 4) ? boxMax.z : boxMin.z);
                const glm::vec2 q = glm::vec2(fit.lightView * glm::vec4(p, 1.0f)) / fit.texel;
                a = glm::min(a, q);
                b = glm::max(b, q);
            }
            const glm::ivec2 vLo = glm::max(keptLo, glm::ivec2(glm::floor(a)) - fit.corner - 1),
                             vHi = glm::min(keptHi, glm::ivec2(glm::ceil(b)) - fit.corner + 1);
            if (vLo.x >= vHi.x || vLo.y >= vHi.y) continue;
            scissor(vLo, vHi);
            glClear(GL_DEPTH_BUFFER_BIT);
            drawStillWithin(vLo, vHi);
        }
        for (const glm::ivec4& e : empty) {
            if (e.x >= e.z || e.y >= e.w) continue;
            scissor({e.x, e.y}, {e.z, e.w});
            if (!slid) glClear(GL_DEPTH_BUFFER_BIT);
            drawStillWithin({e.x, e.y}, {e.z, e.w});
        }
        scissor(lo, hi);
        drawCasters(freshCasters, lightVP, stats, &planes);
        if (slid) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, shadowFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, stillFbo);
            glBlitFramebuffer(lo.x, lo.y, hi.x, hi.y, lo.x, lo.y, hi.x, hi.y, GL_DEPTH_BUFFER_BIT,
                              GL_NEAREST);
            frameHasStill = true;
        }
        stats.cachedShadowCasters += std::max(int(stillCasters.size() - freshCasters.size()) - drawn, 0);
    }
    if (kept) {
        stillValid = true;
        stillLightView = fit.lightView;
        stillCorner = fit.corner;
        stillPixels = px;
        stillTexel = fit.texel;
        stillNear = fit.zNear;
        stillFar = fit.zFar;
    }
    for (auto& entry : casterTracks)
        entry.second.kept = false;
    if (kept)
        for (const auto& c : stillCasters)
            casterTracks[c.first].kept = true;
    if (kept && movingCasters.empty()) {
        frameShadowTex = stillTex;
    } else if (kept) {
        // Only the drawn region is copied; the scissor bounds the blit too.
        scissor(lo, hi);
        if (!frameHasStill) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
            glBlitFramebuffer(lo.x, lo.y, hi.x, hi.y, lo.x, lo.y, hi.x, hi.y, GL_DEPTH_BUFFER_BIT,
                              GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        drawCasters(movingCasters, lightVP, stats);
    } else {
        drawCasters(movingCasters, lightVP, stats);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    const glm::mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);
    shadowMatrix = bias * lightVP;
    shadowTexelWorld = fit.texel;
    shadowRegion = fit.region;
    shadowValid = true;
}

void GlRenderer::Impl::drawCasters(const std::vector<std::pair<MeshRenderer*, GpuMesh*>>& casters,
                                   const glm::mat4& lightVP, Stats& stats, const FrustumPlanes* within) {
    const GLint mvpLoc = depth.loc("uMVP");
    for (const auto& [r, g] : casters) {
        const glm::mat4& model = r->transform().localToWorldMatrix();
        const glm::mat4 mvp = lightVP * model;
        glUniformMatrix4fv(mvpLoc, 1, GL_FALSE, glm::value_ptr(mvp));
        if (!within || g->clusters.empty()) {
            glBindVertexArray(g->vao);
            glDrawElements(GL_TRIANGLES, GLsizei(r->mesh->indices.size()), GL_UNSIGNED_INT, nullptr);
            if (submissions) submissions->push_back({r, 0, uint32_t(r->mesh->indices.size())});
            ++stats.drawCalls;
            ++stats.shadowCasters;
            stats.triangles += (long long)r->mesh->triangleCount();
            stats.shadowTriangles += (long long)r->mesh->triangleCount();
            continue;
        }
        // Only the clusters that reach the part drawn; neighbours in the buffer draw as one run.
        runCounts.clear();
        runOffsets.clear();
        uint32_t runFirst = 0, runEnd = 0;
        long long indices = 0;
        auto endRun = [&] {
            if (runEnd == runFirst) return;
            runCounts.push_back(GLsizei(runEnd - runFirst));
            runOffsets.push_back(reinterpret_cast<const void*>(uintptr_t(runFirst) * sizeof(uint32_t)));
            if (submissions) submissions->push_back({r, runFirst, runEnd - runFirst, &g->clusterIndices});
            indices += runEnd - runFirst;
        };
        for (const TriangleCluster& c : g->clusters) {
            glm::vec3 mn, mx;
            transformBounds(model, c.boxMin, c.boxMax, mn, mx);
            if (!within->intersects(mn, mx)) continue;
            if (c.firstIndex != runEnd) {
                endRun();
                runFirst = c.firstIndex;
            }
            runEnd = c.firstIndex + c.indexCount;
        }
        endRun();
        if (runCounts.empty()) continue;
        glBindVertexArray(g->clusterVao);
        glMultiDrawElements(GL_TRIANGLES, runCounts.data(), GL_UNSIGNED_INT, runOffsets.data(),
                            GLsizei(runCounts.size()));
        ++stats.drawCalls;
        ++stats.shadowCasters;
        stats.triangles += indices / 3;
        stats.shadowTriangles += indices / 3;
    }
}

void GlRenderer::Impl::clusterCaster(GpuMesh& g, const Mesh& m) {
    g.clustered = true;
    if (m.indices.size() / 3 < kClusteredCasterTriangles) return;
    g.clusters = clusterTriangles(m.positions, m.indices, kClusterTriangles, g.clusterIndices);
    if (!g.clusterVao) {
        glGenVertexArrays(1, &g.clusterVao);
        glGenBuffers(1, &g.clusterEbo);
    }
    glBindVertexArray(g.clusterVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo[0]);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.clusterEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.clusterIndices.size() * sizeof(uint32_t)),
                 g.clusterIndices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
}

void GlRenderer::Impl::setFrameUniforms(const Camera& cam, Light* sun) {
    frameShadows = shadowValid && sun;
    const RenderSettings& rs = RenderSettings::get();
    litFrame = (litHdr ? kLitHdr : 0) | (rs.fog && rs.fogMode != FogMode::Linear ? kLitFog : 0);
    for (int v = litFrame + kLitFog - 1; v >= litFrame; --v) {
        selectLit(v);
        setLitFrameUniforms(cam, sun);
    }
    selectLit(litFrame | kLitShadow);
}

void GlRenderer::Impl::setLitFrameUniforms(const Camera& cam, Light* sun) {
    const RenderSettings& rs = RenderSettings::get();
    glUniformMatrix4fv(lit.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(cam.viewProjectionMatrix()));
    glUniform3fv(lit.loc("uCamPos"), 1, glm::value_ptr(cam.transform().position()));
    glm::vec3 sunDir(0, 1, 0), sunColor(0.0f);
    if (sun) {
        sunDir = -glm::normalize(sun->transform().forward());
        sunColor = toLinear(sun->color) * sun->intensity;
    }
    glUniform3fv(lit.loc("uSunDir"), 1, glm::value_ptr(sunDir));
    glUniform3fv(lit.loc("uSunColor"), 1, glm::value_ptr(sunColor));
    glUniform3fv(lit.loc("uAmbient"), 1, glm::value_ptr(toLinear(rs.ambientLight)));
    const glm::vec3 top = toLinear(rs.skyTop) * rs.skyLightIntensity,
                    ground = toLinear(rs.skyGround) * rs.skyLightIntensity;
    glUniform3fv(lit.loc("uSkyTop"), 1, glm::value_ptr(top));
    glUniform3fv(lit.loc("uSkyGround"), 1, glm::value_ptr(ground));
    glm::vec2 fogLinear(1.0f, 0.0f), fogCurve(0.0f);
    if (rs.fog && rs.fogMode == FogMode::Linear) {
        // A shorter draw distance pulls linear fog in, so far things fade instead of popping.
        const float end = std::min(rs.fogEnd, drawDistance), start = std::min(rs.fogStart, end * 0.5f);
        const float span = std::max(end - start, 0.001f);
        fogLinear = {end / span, 1.0f / span};
    } else if (rs.fog) {
        // exp(-x) = 2^(-x log2 e)
        const float k = rs.fogDensity * 1.4426950f;
        fogCurve =
            rs.fogMode == FogMode::Exponential ? glm::vec2(k, 0.0f) : glm::vec2(0.0f, k * rs.fogDensity);
    }
    glUniform2fv(lit.loc("uFogLinear"), 1, glm::value_ptr(fogLinear));
    glUniform2fv(lit.loc("uFogCurve"), 1, glm::value_ptr(fogCurve));
    glUniform3fv(lit.loc("uFogColor"), 1, glm::value_ptr(rs.fogColor));
    glUniformMatrix4fv(lit.loc("uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    glUniform1f(lit.loc("uShadowNormalOffset"), shadowTexelWorld * 1.5f);
    glUniform4fv(lit.loc("uShadowRegion"), 1, glm::value_ptr(shadowRegion));
    glUniform2f(lit.loc("uShadowTexel"), 1.0f / float(shadowSize), 1.0f / float(shadowSize));
    glUniform1f(lit.loc("uShadowStrength"), sun ? std::clamp(sun->shadowStrength, 0.0f, 1.0f) : 0.0f);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, frameShadowTex ? frameShadowTex : shadowTex);
    glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::Impl::litStateOf(DrawItem& it) {
    static const Material kDefault;
    const Material& m = it.material ? *it.material : kDefault;
    it.envStrength = 0.0f;
    it.env = m.reflectsEnvironment ? probes.cubeAt(it.renderer->transform().position(), it.envStrength) : 0;
    it.variant = litVariantFor(*it.renderer, it.env != 0) | (m.texture ? kLitTex : 0);
    it.texture = textureId(m.texture.get());
}

void GlRenderer::Impl::drawItem(const DrawItem& it, Stats& stats) {
    static const Material kDefault;
    const Material& m = it.material ? *it.material : kDefault;
    MeshRenderer& r = *it.renderer;
    if (it.variant != litVariant) ++stats.programSwitches;
    selectLit(it.variant);
    DrawUniforms& was = lit.drawn;
    const bool known = was.valid;
    was.valid = true;
    const glm::mat4& model = r.transform().localToWorldMatrix();
    if (!known || model != was.model) {
        was.model = model;
        glUniformMatrix4fv(lit.loc("uModel"), 1, GL_FALSE, glm::value_ptr(model));
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix3fv(lit.loc("uNormalMat"), 1, GL_FALSE, glm::value_ptr(nm));
    }
    const glm::vec4 tint = m.color * r.color;
    const glm::vec4 color(toLinear(glm::vec3(tint)), tint.a);
    if (!known || color != was.color) {
        was.color = color;
        glUniform4fv(lit.loc("uColor"), 1, glm::value_ptr(color));
    }
    // CPU pictures keep their top row first while mesh uvs start at the bottom: flip v for them.
    const glm::vec4 uvST =
        m.texture && !m.texture->isRenderTarget()
            ? glm::vec4(m.textureScale.x, -m.textureScale.y, m.textureOffset.x, 1.0f - m.textureOffset.y)
            : glm::vec4(m.textureScale, m.textureOffset);
    if (!known || uvST != was.uvST) {
        was.uvST = uvST;
        glUniform4fv(lit.loc("uUvST"), 1, glm::value_ptr(uvST));
    }
    int kind = 0;
    switch (m.kind) {
    case MaterialKind::Lit:
        kind = 0;
        break;
    case MaterialKind::Unlit:
        kind = 1;
        break;
    case MaterialKind::Transparent:
        kind = 2;
        break;
    case MaterialKind::Emissive:
        kind = 3;
        break;
    }
    const glm::vec3 emission = toLinear(m.emission);
    const float smoothness = std::clamp(m.smoothness, 0.0f, 1.0f),
                metallic = std::clamp(m.metallic, 0.0f, 1.0f);
    const float envStrength = it.env ? it.envStrength : was.envStrength;
    if (!known || kind != was.kind || emission != was.emission || smoothness != was.smoothness ||
        metallic != was.metallic || envStrength != was.envStrength) {
        ++stats.materialChanges;
        was.kind = kind;
        was.emission = emission;
        was.smoothness = smoothness;
        was.metallic = metallic;
        was.envStrength = envStrength;
        glUniform1i(lit.loc("uKind"), kind);
        glUniform3fv(lit.loc("uEmission"), 1, glm::value_ptr(emission));
        glUniform1f(lit.loc("uSmooth"), smoothness);
        glUniform2fv(lit.loc("uSpecular"), 1, glm::value_ptr(specularOf(smoothness)));
        glUniform1f(lit.loc("uMetal"), metallic);
        if (it.env) glUniform1f(lit.loc("uEnvStrength"), envStrength);
    }
    if (it.env) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_CUBE_MAP, it.env);
        glActiveTexture(GL_TEXTURE0);
    }
    glBindTexture(GL_TEXTURE_2D, it.texture);
    glBindVertexArray(it.gpu->vao);
    // Missing arrays read the constant attribute instead (not VAO state: set every draw).
    if (!it.gpu->hasNormals) glVertexAttrib3f(1, 0, 1, 0);
    if (!it.gpu->hasUvs) glVertexAttrib2f(2, 0, 0);
    if (!it.gpu->hasColors) glVertexAttrib4f(3, 1, 1, 1, 1);
    glDrawElements(GL_TRIANGLES, GLsizei(it.range.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(uintptr_t(it.range.firstIndex) * 4));
    if (submissions) submissions->push_back({&r, it.range.firstIndex, it.range.indexCount});
    ++stats.drawCalls;
    stats.triangles += it.range.indexCount / 3;
}

// Lays down the opaque surfaces' depths with colour off: the lit pass after it shades each
// pixel once, where llvmpipe spends most of a frame, instead of once per covering surface.
void GlRenderer::Impl::drawDepthPrepass(const Camera& cam, Stats& stats) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUseProgram(prepass.id);
    glUniformMatrix4fv(prepass.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(cam.viewProjectionMatrix()));
    const GLint modelLoc = prepass.loc("uModel");
    if (!depthMasks.empty()) {
        // Nearest of all as a rule (screens in front of the view): first, so more fails early.
        if (!maskVao) {
            glGenVertexArrays(1, &maskVao);
            glGenBuffers(1, &maskVbo);
            glBindVertexArray(maskVao);
            glBindBuffer(GL_ARRAY_BUFFER, maskVbo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
        }
        glBindVertexArray(maskVao);
        glBindBuffer(GL_ARRAY_BUFFER, maskVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(depthMasks.size() * sizeof(glm::vec3)), depthMasks.data(),
                     GL_STREAM_DRAW);
        const glm::mat4 id(1.0f);
        glUniformMatrix4fv(modelLoc, 1, GL_FALSE, glm::value_ptr(id));
        glDisable(GL_CULL_FACE);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(depthMasks.size()));
        glEnable(GL_CULL_FACE);
        ++stats.drawCalls;
    }
    const MeshRenderer* last = nullptr;
    for (const DrawItem& d : opaque) {
        if (!d.prepass) continue;
        if (d.renderer != last) {
            glUniformMatrix4fv(modelLoc, 1, GL_FALSE,
                               glm::value_ptr(d.renderer->transform().localToWorldMatrix()));
            glBindVertexArray(d.gpu->vao);
            last = d.renderer;
        }
        glDrawElements(GL_TRIANGLES, GLsizei(d.range.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t(d.range.firstIndex) * 4));
        ++stats.drawCalls;
        stats.triangles += d.range.indexCount / 3;
        stats.prepassTriangles += d.range.indexCount / 3;
    }
    glBindVertexArray(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Every opaque pixel's depth is final: the lit pass only tests against it.
    glDepthMask(GL_FALSE);
}

void GlRenderer::Impl::gatherOccluders(const Camera& cam, const FrustumPlanes& planes, bool withMasks) {
    occlusion.clear();
    depthMasks.clear();
    if (cam.orthographic) return;
    const glm::vec3 eye = cam.transform().position();
    for (const Occluder* o : Occluder::all()) {
        if (!o->isActiveAndEnabled() || o->isDestroyPending()) continue;
        // Not drawn by this camera, it hides nothing from it.
        if (!(cam.cullingMask & (1u << (o->gameObject()->layer() & 31)))) continue;
        const std::array<glm::vec3, 4> corners = o->worldCorners();
        glm::vec3 mn = corners[0], mx = corners[0];
        for (const glm::vec3& c : corners) {
            mn = glm::min(mn, c);
            mx = glm::max(mx, c);
        }
        if (!planes.intersects(mn, mx)) continue;
        const OcclusionVolume v = OcclusionVolume::behind(eye, corners);
        if (v.valid) occlusion.push_back(v);
        if (withMasks && o->masksDepth())
            depthMasks.insert(depthMasks.end(),
                              {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]});
    }
}

namespace {

// Whether a world-space canvas meets the eye near square on (a footprint under 4:3 at its
// middle), where a plain trilinear sample is as sharp as an anisotropic one.
bool facesSquareOn(const OverlayBatch& b, const glm::vec3& eye) {
    if (b.vertices.empty()) return false;
    glm::vec2 lo = b.vertices.front().pos, hi = lo;
    for (const OverlayVertex& v : b.vertices) {
        lo = glm::min(lo, v.pos);
        hi = glm::max(hi, v.pos);
    }
    const glm::vec3 centre = glm::vec3(b.model * glm::vec4(0.5f * (lo + hi), 0.0f, 1.0f));
    const glm::vec3 normal = glm::cross(glm::vec3(b.model[0]), glm::vec3(b.model[1]));
    const glm::vec3 toCentre = centre - eye;
    const float lengths = glm::length(normal) * glm::length(toCentre);
    return lengths > 0.0f && std::abs(glm::dot(normal, toCentre)) >= 0.75f * lengths;
}

// A clip reaching this far (in pixels) each way clips nothing.
constexpr float kNoClip = 1e8f;

struct ScissorBox {
    GLint x, y;
    GLsizei w, h;
};

// The pixels whose centres lie inside the clip (edges included), within the screen.
ScissorBox ScissorForClip(const glm::vec4& clip, int width, int height) {
    const auto first = [](float lo, int size) {
        return int(std::clamp(std::ceil(lo - 0.5f), 0.0f, float(size)));
    };
    const auto end = [](float hi, int size) {
        return int(std::clamp(std::floor(hi - 0.5f) + 1.0f, 0.0f, float(size)));
    };
    const int x0 = first(clip.x, width), y0 = first(clip.y, height);
    return {x0, y0, end(clip.z, width) - x0, end(clip.w, height) - y0};
}

// Every vertex the command draws is fully opaque.
bool Opaque(const OverlayBatch& b, const OverlayCommand& c) {
    for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i) {
        const uint32_t v = b.indices[i];
        if (v >= b.vertices.size() || b.vertices[v].rgba[3] != 255) return false;
    }
    return true;
}

} // namespace

void GlRenderer::Impl::drawOverlay(const OverlayBatch& b, const glm::mat4& mvp, bool squareOn, bool screen) {
    if (b.vertices.empty() || b.indices.empty()) return;
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vertices.size() * sizeof(OverlayVertex)), b.vertices.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.indices.size() * 4), b.indices.data(), GL_STREAM_DRAW);
    const size_t count = b.indices.size();
    const OverlayProgram* bound = nullptr;
    bool blending = true, scissoring = false;
    for (const OverlayCommand& c : b.commands) {
        if (c.indexCount == 0 || size_t(c.firstIndex) + c.indexCount > count) continue;
        // A clip that lets nothing through draws nothing.
        if (c.clip.z <= c.clip.x || c.clip.w <= c.clip.y) continue;
        const bool clipped =
            c.clip.x > -kNoClip || c.clip.y > -kNoClip || c.clip.z < kNoClip || c.clip.w < kNoClip;
        if (clipped && screen) {
            // Screen pixels: the scissor keeps exactly the pixels whose centres lie in the clip.
            const ScissorBox box = ScissorForClip(c.clip, Screen::width(), Screen::height());
            if (box.w <= 0 || box.h <= 0) continue;
            glScissor(box.x, box.y, box.w, box.h);
            if (!scissoring) glEnable(GL_SCISSOR_TEST);
            scissoring = true;
        } else if (scissoring) {
            glDisable(GL_SCISSOR_TEST);
            scissoring = false;
        }
        const bool solid = !c.texture && !(clipped && !screen);
        const OverlayProgram& p = solid ? overlaySolid : clipped && !screen ? overlayClip : overlay;
        if (&p != bound) {
            glUseProgram(p.id);
            glUniformMatrix4fv(p.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
            bound = &p;
        }
        // Opaque plain colour needs no blending (it would give the same pixels, at a cost).
        const bool blend = !solid || !Opaque(b, c);
        if (blend != blending) {
            if (blend)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            blending = blend;
        }
        if (!solid) {
            glBindTexture(GL_TEXTURE_2D, textureId(c.texture));
            glBindSampler(0, squareOn && c.texture ? screenSampler(*c.texture) : 0);
            // Overlay uv (0,0) is the first row in memory; a render target's first row is its bottom.
            glUniform1i(p.flip, c.texture && c.texture->isRenderTarget() ? 1 : 0);
            if (&p == &overlayClip) glUniform4fv(p.clip, 1, glm::value_ptr(c.clip));
        }
        glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t(c.firstIndex) * 4));
    }
    if (!blending) glEnable(GL_BLEND);
    if (scissoring) glDisable(GL_SCISSOR_TEST);
    glBindSampler(0, 0);
    glBindVertexArray(0);
}

void GlRenderer::Impl::renderCamera(Camera& cam, Light* sun, Stats& stats, bool drawWorldOverlays) {
    const RenderSettings& rs = RenderSettings::get();
    glm::vec4 pr = cam.pixelRect();
    if (cam.targetTexture) {
        GpuTexture* g = upload(*cam.targetTexture);
        g->rendered = true;
        glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
    } else if (toSceneTarget) {
        // The screen's cameras draw into the scaled scene target; the post pass puts it on screen.
        glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget.framebuffer());
        const glm::vec2 k(float(sceneTarget.width()) / float(std::max(Screen::width(), 1)),
                          float(sceneTarget.height()) / float(std::max(Screen::height(), 1)));
        pr = glm::vec4(pr.x * k.x, pr.y * k.y, pr.z * k.x, pr.w * k.y);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    const GLint x = GLint(pr.x), y = GLint(pr.y);
    const GLsizei w = std::max(1, GLsizei(pr.z)), h = std::max(1, GLsizei(pr.w));
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    switch (cam.clearFlags) {
    case CameraClear::Skybox:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::SolidColor:
        glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b,
                     cam.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::DepthOnly:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Nothing:
        break;
    }

    // Gather what this camera sees.
    opaque.clear();
    transparent.clear();
    const FrustumPlanes planes = FrustumPlanes::fromMatrix(cam.viewProjectionMatrix());
    const glm::vec3 eye = cam.transform().position();
    gatherOccluders(cam, planes, drawWorldOverlays);
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->mesh || !r->isActiveAndEnabled() || r->isDestroyPending() || r->mesh->indices.empty())
            continue;
        if (!(cam.cullingMask & (1u << (r->gameObject()->layer() & 31)))) continue;
        glm::vec3 mn, mx;
        r->worldBounds(mn, mx);
        if (!planes.intersects(mn, mx)) continue;
        if (std::any_of(occlusion.begin(), occlusion.end(),
                        [&](const OcclusionVolume& v) { return v.hides(mn, mx); })) {
            ++stats.occluded;
            continue;
        }
        if (glm::length(glm::clamp(eye, mn, mx) - eye) > drawDistance) {
            ++distanceCulled;
            continue;
        }
        GpuMesh* g = upload(*r->mesh);
        const float dist = glm::length((mn + mx) * 0.5f - eye);
        const float across = glm::length(mx - mn);
        const bool occluder = across >= kMinPrepassAngle * dist;
        const Mesh& mesh = *r->mesh;
        if (!mesh.cullRuns.empty() && mesh.subMeshes.empty() && r->color.a >= 1.0f) {
            const Material* m = r->materialFor(0);
            if (!m || m->kind != MaterialKind::Transparent) {
                // A batch reaching past the view: only its runs in view, neighbours as one draw.
                const glm::mat4& toWorld = r->transform().localToWorldMatrix();
                size_t open = SIZE_MAX;
                for (const Mesh::CullRun& run : mesh.cullRuns) {
                    glm::vec3 rmn, rmx;
                    transformBounds(toWorld, run.boundsMin, run.boundsMax, rmn, rmx);
                    if (run.indexCount == 0 ||
                        size_t(run.firstIndex) + run.indexCount > mesh.indices.size() ||
                        !planes.intersects(rmn, rmx)) {
                        open = SIZE_MAX;
                        continue;
                    }
                    if (open != SIZE_MAX &&
                        opaque[open].range.firstIndex + opaque[open].range.indexCount == run.firstIndex) {
                        opaque[open].range.indexCount += run.indexCount;
                        continue;
                    }
                    open = opaque.size();
                    opaque.push_back({r, g, m, {run.firstIndex, run.indexCount}, dist, occluder});
                }
                continue;
            }
        }
        for (size_t i = 0; i < r->mesh->subMeshCount(); ++i) {
            Mesh::SubMesh sm = r->mesh->subMesh(i);
            if (sm.indexCount == 0 || size_t(sm.firstIndex) + sm.indexCount > r->mesh->indices.size())
                continue;
            const Material* m = r->materialFor(i);
            const bool blended = (m && m->kind == MaterialKind::Transparent) || r->color.a < 1.0f;
            (blended ? transparent : opaque).push_back({r, g, m, sm, dist, occluder});
        }
    }
    // Front to back lets the depth test skip hidden fragments early (llvmpipe gains most).
    // Stable: a batch's runs keep their order.
    std::stable_sort(opaque.begin(), opaque.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    std::sort(transparent.begin(), transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The view flips z (objects look along +z), which mirrors the screen-space winding.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    drawDepthPrepass(cam, stats);
    // The raster threads draw the depths while the lit pass is submitted.
    flushInSoftware();
    setFrameUniforms(cam, sun);
    // The pre-pass made the depths final, so the order of the lit draws no longer changes
    // what is shaded: they go by program, texture and material, which most draws then share
    // with the one before. What the pre-pass left out comes first and writes its depth;
    // the larger surfaces behind it then fail the test there instead of being shaded twice.
    // Ranks, not addresses, break the ties: the same frame then draws in the same order on
    // every run, and coplanar faces of one material end on top as they did front to back.
    litOrder.clear();
    materialRanks.clear();
    for (DrawItem& d : opaque) {
        litStateOf(d);
        d.rank = litOrder.size();
        d.materialRank = materialRanks.try_emplace(d.material, d.rank).first->second;
        litOrder.push_back(&d);
    }
    std::sort(litOrder.begin(), litOrder.end(), [](const DrawItem* a, const DrawItem* b) {
        return std::tie(a->prepass, a->variant, a->env, a->texture, a->materialRank, a->rank) <
               std::tie(b->prepass, b->variant, b->env, b->texture, b->materialRank, b->rank);
    });
    glDepthMask(GL_TRUE);
    bool writing = true;
    for (const DrawItem* d : litOrder) {
        if (d->prepass && writing) {
            glDepthMask(GL_FALSE);
            writing = false;
        }
        drawItem(*d, stats);
    }
    glDepthMask(GL_TRUE);
    // ...and the lit pass while the sky, the see-through surfaces and the particles are.
    flushInSoftware();

    if (cam.clearFlags == CameraClear::Skybox) {
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(sky.id);
        const glm::mat4 inv = glm::inverse(cam.viewProjectionMatrix());
        glUniformMatrix4fv(sky.loc("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(sky.loc("uCamPos"), 1, glm::value_ptr(eye));
        glUniform3fv(sky.loc("uTop"), 1, glm::value_ptr(rs.skyTop));
        glUniform3fv(sky.loc("uHorizon"), 1, glm::value_ptr(rs.fog ? rs.fogColor : rs.skyHorizon));
        glUniform3fv(sky.loc("uGround"), 1, glm::value_ptr(rs.skyGround));
        const glm::vec3 sd = sun ? -glm::normalize(sun->transform().forward()) : glm::vec3(0, -1, 0);
        glUniform3fv(sky.loc("uSunDir"), 1, glm::value_ptr(sd));
        glUniform3fv(sky.loc("uSunColor"), 1, glm::value_ptr(sun ? sun->color : glm::vec3(0.0f)));
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        ++stats.drawCalls;
    }

    if (!transparent.empty()) {
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        setFrameUniforms(cam, sun);
        for (DrawItem& d : transparent) {
            litStateOf(d);
            drawItem(d, stats);
        }
    }

    drawParticles(cam, sun, stats);

    if (drawWorldOverlays) {
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const OverlayBatch* b : overlays)
            if (b->worldSpace)
                drawOverlay(*b, cam.viewProjectionMatrix() * b->model,
                            facesSquareOn(*b, cam.transform().position()), false);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::renderFrame() {
    Impl& d = *impl_;
    ++d.frame;
    stats_ = {};
    d.overlays.clear();
    RenderSystem::get().collectOverlays(d.overlays);
    std::stable_sort(d.overlays.begin(), d.overlays.end(), [](const OverlayBatch* a, const OverlayBatch* b) {
        return a->sortOrder < b->sortOrder;
    });

    d.applyQuality(quality_);
    if (d.warmup) d.queueWarmDraws();
    const std::vector<Camera*> cams = RenderSystem::activeCameras();
    Light* sun = RenderSettings::activeSun();
    Camera* mainCam = Camera::main();
    Camera* shadowView = mainCam && !mainCam->targetTexture ? mainCam : nullptr;
    for (Camera* c : cams)
        if (!shadowView && !c->targetTexture) shadowView = c;
    if (!shadowView && !cams.empty()) shadowView = cams.front();
    d.renderShadows(shadowView, sun, stats_);
    if (RenderQuality::get().realtimeReflectionProbes)
        quality_.probeRenders +=
            d.probes.update(RenderQuality::get().current().reflectionProbeSize, [&](Camera& c) {
                d.renderCamera(c, sun, stats_, false);
                return d.upload(*c.targetTexture)->fbo;
            });
    quality_.probeFaceSize = d.probes.lastFaceSize();

    bool drewScreen = false;
    int textureCameras = 0;
    for (Camera* c : cams) {
        if (c->targetTexture) {
            // A picture nothing showed last frame is not drawn (beyond its first time); it is
            // drawn again the frame after it shows.
            const auto it = d.textures.find(c->targetTexture.get());
            if (it != d.textures.end() && it->second.rendered && it->second.lastSampled < d.frame - 1)
                continue;
        }
        if (c->targetTexture && c->renderInterval > 1) {
            // Spread the cameras over the frames between their pictures.
            const int interval = c->renderInterval;
            auto [it, fresh] = d.lastDrawn.try_emplace(c, d.frame - (textureCameras++ % interval));
            if (!fresh && d.frame - it->second < interval) continue;
            it->second = fresh ? it->second : d.frame;
        }
        if (!c->targetTexture && !drewScreen) {
            if (!d.toSceneTarget) d.showHeldFrame();
            // Whatever no screen camera covers stays black rather than last frame's garbage.
            glBindFramebuffer(GL_FRAMEBUFFER, d.toSceneTarget ? d.sceneTarget.framebuffer() : 0);
            glDisable(GL_SCISSOR_TEST);
            if (d.toSceneTarget)
                glViewport(0, 0, d.sceneTarget.width(), d.sceneTarget.height());
            else
                glViewport(0, 0, Screen::width(), Screen::height());
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            drewScreen = true;
        }
        if (c->targetTexture) ++stats_.textureCameras;
        const bool worldOverlays = c == mainCam || (!mainCam && !c->targetTexture);
        d.renderCamera(*c, sun, stats_, worldOverlays && !c->targetTexture);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, Screen::width(), Screen::height());
    if (drewScreen && d.toSceneTarget) {
        d.post->present(d.sceneTarget, Screen::width(), Screen::height(), RenderQuality::get().postProcessing,
                        [&d] { d.showHeldFrame(); });
        glViewport(0, 0, Screen::width(), Screen::height());
    }
    quality_.bloomWidth = d.post->bloomSize().x;
    quality_.bloomHeight = d.post->bloomSize().y;
    quality_.distanceCulled = d.distanceCulled;
    d.showHeldFrame();
    if (!drewScreen) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const glm::mat4 pixels =
        glm::ortho(0.0f, float(Screen::width()), 0.0f, float(Screen::height()), -1.0f, 1.0f);
    for (const OverlayBatch* b : d.overlays)
        if (!b->worldSpace) d.drawOverlay(*b, pixels, true, true);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);

    if (d.warmup && d.warmup->finished()) d.endWarmup();
    if (d.frame % 60 == 0) {
        d.evict();
        std::erase_if(d.lastDrawn, [&](const auto& e) { return d.frame - e.second > kEvictAfterFrames; });
    }
    d.heldFrame = d.present != nullptr;
    // Held, the frame's last passes are drawn during the next frame's logic.
    if (d.heldFrame) glFlush();
}

bool GlRenderer::holdFrames(std::function<void()> present) {
    impl_->present = impl_->softwareGl ? std::move(present) : nullptr;
    impl_->heldFrame = false;
    return impl_->present != nullptr;
}

void GlRenderer::Impl::setAnisotropy(GLuint tex, bool mips) {
    if (maxAnisotropySupported <= 1.0f) return;
    glBindTexture(GL_TEXTURE_2D, tex);
    // Anisotropy only acts between mip levels; pictures without mips keep 1.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, mips ? anisotropy : 1.0f);
}

GLuint GlRenderer::Impl::screenSampler(const Texture& t) {
    if (!t.mipmaps || t.isRenderTarget() || anisotropy <= 1.0f) return 0;
    const bool bilinear = t.filter == FilterMode::Bilinear;
    const bool repeat = t.wrap == WrapMode::Repeat;
    GLuint& s = screenSamplers[(bilinear ? 2 : 0) + (repeat ? 1 : 0)];
    if (!s) {
        glGenSamplers(1, &s);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER,
                            bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, bilinear ? GL_LINEAR : GL_NEAREST);
        const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    }
    return s;
}

void GlRenderer::Impl::selectLit(int variant) {
    if (variant != litVariant) {
        std::swap(lit, litStore[litVariant]);
        std::swap(lit, litStore[variant]);
        litVariant = variant;
    }
    if (!lit.id) {
        // Built the first time it is asked for (the float-target ones only at the higher levels).
        lit.build(glsl::kLitVertex, litFragmentSource(variant).c_str(), es);
        glUseProgram(lit.id);
        glUniform1i(lit.loc("uTex"), 0);
        glUniform1i(lit.loc("uShadowMap"), 1);
        glUniform1i(lit.loc("uEnvMap"), 2);
    }
    glUseProgram(lit.id);
}

int GlRenderer::Impl::litVariantFor(const MeshRenderer& r, bool env) const {
    int v = litFrame | (env ? kLitEnv : 0);
    if (!frameShadows || !r.receiveShadows) return v;
    glm::vec3 mn, mx;
    r.worldBounds(mn, mx);
    // The lookup point moves out along the normal by 1.5 texels (kLitVertex).
    if (reachesShadowRegion(shadowMatrix, shadowRegion, mn, mx, shadowTexelWorld * 2.0f)) v |= kLitShadow;
    return v;
}

void GlRenderer::Impl::applyQuality(QualityState& state) {
    const RenderQuality& q = RenderQuality::get();
    const QualityLevel& level = q.current();
    const int wantedShadow = std::clamp(level.shadowMapSize, 256, 8192);
    if (wantedShadow != shadowSize || !shadowTex) {
        shadowSize = wantedShadow;
        createShadowMap();
    }
    shadowDistanceScale = std::max(level.shadowDistanceScale, 0.05f);
    drawDistance = level.drawDistance > 0 ? level.drawDistance : 1e9f;
    const float wanted = std::clamp(q.wantedAnisotropy(), 1.0f, maxAnisotropySupported);
    if (wanted != anisotropy) {
        anisotropy = wanted;
        for (auto& [texture, gpu] : textures)
            if (!texture->isRenderTarget()) setAnisotropy(gpu.tex, texture->mipmaps);
    }
    // The plain path (full size, no effects) draws straight to the screen.
    toSceneTarget = q.renderScale() < 1.0f || q.postProcessing;
    hdrOut = toSceneTarget && q.postProcessing && q.hdr && level.floatTarget;
    if (toSceneTarget) {
        const glm::ivec2 size = q.sceneTargetSize(Screen::width(), Screen::height());
        toSceneTarget = sceneTarget.ensure(size.x, size.y, hdrOut, true);
        hdrOut = toSceneTarget && hdrOut && sceneTarget.hdr();
    } else {
        sceneTarget.release();
    }
    litHdr = hdrOut;
    state.shadowMapSize = shadowSize;
    state.shadowDistance = RenderSettings::get().shadowDistance * shadowDistanceScale;
    state.drawDistance = drawDistance;
    state.sceneWidth = toSceneTarget ? sceneTarget.width() : Screen::width();
    state.sceneHeight = toSceneTarget ? sceneTarget.height() : Screen::height();
    state.hdr = hdrOut;
    state.postProcessing = toSceneTarget && q.postProcessing;
    state.anisotropy = anisotropy;
    state.maxAnisotropySupported = maxAnisotropySupported;
}

float GlRenderer::samplerAnisotropy(const Texture& texture) {
    const auto it = impl_->textures.find(&texture);
    if (it == impl_->textures.end()) return 0.0f;
    if (impl_->maxAnisotropySupported <= 1.0f) return 1.0f;
    GLfloat value = 0.0f;
    glBindTexture(GL_TEXTURE_2D, it->second.tex);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
    return value;
}

bool GlRenderer::saveScreenshot(const std::string& path) {
    const int w = Screen::width(), h = Screen::height();
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows start at the bottom; PNG rows at the top. The picture is opaque.
    std::vector<uint8_t> flipped(px.size());
    const size_t row = size_t(w) * 4;
    for (int yy = 0; yy < h; ++yy)
        std::copy_n(&px[size_t(h - 1 - yy) * row], row, &flipped[size_t(yy) * row]);
    for (size_t i = 3; i < flipped.size(); i += 4)
        flipped[i] = 255;
    if (!stbi_write_png(path.c_str(), w, h, 4, flipped.data(), int(row))) {
        logError("render: cannot write screenshot ", path);
        return false;
    }
    return true;
}

} // namespace eng

namespace eng {

bool GlRenderer::shaderWarmupHelps() {
    // Without the cache the code compiled on another context cannot reach this one.
    for (const char* name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"}) {
        const char* v = std::getenv(name);
        if (v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0 || std::strcmp(v, "yes") == 0))
            return false;
    }
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name && std::strstr(name, "llvmpipe") != nullptr;
}

void GlRenderer::finishShaderWarmup() {
    if (!impl_->warmup) return;
    impl_->warmup->drain();
    impl_->endWarmup();
}

void GlRenderer::Impl::queueWarmDraws() {
    // The first frame is the loading screen's; the game scene's quality comes with it, told
    // ahead as expected while the scene loads, and then nothing more is queued: the helpers
    // leave as soon as they are done, as their contexts take memory while the scene loads.
    // Without a forecast, a scene that sets other switches gets its own draws when it does,
    // last ones first, as its first frame's draws on this thread come first.
    const WarmState now = warmStateNow();
    if (!warmFirst) warmFirst = now;
    if (now != *warmFirst) {
        if (now != warmQueued) {
            std::vector<gl::WarmDraw> draws = sceneWarmDraws(now);
            std::reverse(draws.begin(), draws.end());
            warmup->add(std::move(draws), true);
            warmQueued = now;
        }
        warmup->close();
        return;
    }
    if (const RenderQuality::Expected* e = RenderQuality::get().expected()) {
        const WarmState expected = warmStateExpected(*e);
        if (expected != warmQueued && expected != now) {
            warmup->add(sceneWarmDraws(expected), true);
            warmQueued = expected;
            warmup->close();
        }
    }
    // A scene that keeps the first frame's switches has nothing left to wait for.
    if (frame > 600) warmup->close();
}

WarmState GlRenderer::Impl::warmStateNow() const {
    WarmState s;
    s.scene = !toSceneTarget ? gl::WarmTarget::Window
              : hdrOut       ? gl::WarmTarget::ColorFloatDepth
                             : gl::WarmTarget::ColorDepth;
    s.post = toSceneTarget && RenderQuality::get().postProcessing;
    s.hdr = hdrOut;
    s.size = toSceneTarget ? glm::ivec2(sceneTarget.width(), sceneTarget.height()) : glm::ivec2(0);
    const RenderSettings& rs = RenderSettings::get();
    s.frameBits = (litHdr ? kLitHdr : 0) | (rs.fog && rs.fogMode != FogMode::Linear ? kLitFog : 0);
    s.shadowSize = shadowSize;
    s.anisotropy = anisotropy;
    return s;
}

// As applyQuality() would leave things with these switches.
WarmState GlRenderer::Impl::warmStateExpected(const RenderQuality::Expected& e) const {
    const RenderQuality& q = RenderQuality::get();
    const QualityLevel& level = q.levels()[size_t(std::clamp(e.level, 0, int(q.levels().size()) - 1))];
    const float scale = std::clamp(e.renderScale, 0.25f, 1.0f);
    const bool toScene = scale < 1.0f || e.postProcessing;
    WarmState s;
    s.hdr = toScene && e.postProcessing && e.hdr && level.floatTarget;
    s.scene = !toScene ? gl::WarmTarget::Window
              : s.hdr  ? gl::WarmTarget::ColorFloatDepth
                       : gl::WarmTarget::ColorDepth;
    s.post = toScene && e.postProcessing;
    if (toScene) {
        const auto scaled = [&](int n) {
            return std::max(1, int(std::lround(float(std::max(n, 1)) * scale)));
        };
        s.size = {scaled(Screen::width()), scaled(Screen::height())};
    }
    const RenderSettings& rs = RenderSettings::get();
    s.frameBits = (s.hdr ? kLitHdr : 0) | (rs.fog && rs.fogMode != FogMode::Linear ? kLitFog : 0);
    s.shadowSize = std::clamp(level.shadowMapSize, 256, 8192);
    s.anisotropy =
        e.anisotropicFiltering ? std::clamp(level.maxAnisotropy, 1.0f, maxAnisotropySupported) : 1.0f;
    return s;
}

void GlRenderer::Impl::endWarmup() {
    if (!warmup) return;
    const int drawn = warmup->drawn();
    warmup.reset();
    if (warmupRelease) std::exchange(warmupRelease, {})();
    logInfo("render: ", drawn, " draws compiled ahead");
}

namespace {

// A canvas's draws: `defines` picks the overlay program (see kOverlayFragment); no picture
// for plain colour.
gl::WarmDraw overlayWarm(const char* defines, const gl::WarmTexture* picture, gl::WarmTarget target,
                         bool blend, bool world) {
    gl::WarmDraw w;
    w.vertex = glsl::kOverlayVertex;
    w.fragment = std::string(defines) + glsl::kOverlayFragment;
    w.samplers = {{"uTex", 0}};
    if (picture) w.textures = {*picture};
    w.target = target;
    w.vertices = gl::WarmVertices::Overlay;
    w.blend = blend;
    w.depthTest = world;
    w.depthWrite = !world;
    return w;
}

} // namespace

// The screen's overlays before any quality level is known: text, a plain picture and
// plain colour, see-through and not.
std::vector<gl::WarmDraw> GlRenderer::Impl::screenWarmDraws() const {
    const gl::WarmTexture plain;
    std::vector<gl::WarmDraw> out;
    if (const Texture* atlas = ui::Font::atlasTexture()) {
        const gl::WarmTexture text = warmTextureOf(*atlas, 1.0f);
        out.push_back(overlayWarm("", &text, gl::WarmTarget::Window, true, false));
    }
    out.push_back(overlayWarm("", &plain, gl::WarmTarget::Window, true, false));
    out.push_back(overlayWarm("#define SOLID\n", nullptr, gl::WarmTarget::Window, true, false));
    out.push_back(overlayWarm("#define SOLID\n", nullptr, gl::WarmTarget::Window, false, false));
    return out;
}

// The game scene's first frames as the current quality level draws them, in the order
// they come: shadows, the cameras' passes (render textures and the scene), the post pass.
std::vector<gl::WarmDraw> GlRenderer::Impl::sceneWarmDraws(const WarmState& s) const {
    std::vector<gl::WarmDraw> out;
    const auto mesh = [](const char* vs, std::string fs) {
        gl::WarmDraw w;
        w.vertex = vs;
        w.fragment = std::move(fs);
        w.vertices = gl::WarmVertices::Mesh;
        w.depthTest = true;
        return w;
    };
    gl::WarmDraw shadow = mesh(glsl::kDepthVertex, glsl::kDepthFragment);
    shadow.target = gl::WarmTarget::DepthMap;
    shadow.depthFunc = GL_LESS;
    shadow.polygonOffset = true;
    out.push_back(shadow);
    gl::WarmDraw copy;
    copy.op = gl::WarmOp::DepthBlit;
    out.push_back(copy);
    copy.op = gl::WarmOp::DepthClear;
    out.insert(out.begin(), copy);

    gl::WarmTexture white;
    white.minFilter = white.magFilter = GL_NEAREST;
    white.wrap = GL_REPEAT;
    gl::WarmTexture shadowMap;
    shadowMap.internalFormat = GL_DEPTH_COMPONENT16;
    shadowMap.format = GL_DEPTH_COMPONENT;
    shadowMap.type = GL_UNSIGNED_SHORT;
    shadowMap.potWidth = shadowMap.potHeight = isPowerOfTwo(s.shadowSize);
    shadowMap.depthCompare = true;

    // Render textures and probes are plain; the scene's own target follows the quality level.
    std::vector<gl::WarmTarget> targets = {gl::WarmTarget::ColorDepth};
    const gl::WarmTarget scene = s.scene;
    if (scene != targets.front()) targets.push_back(scene);
    const int frameBits = s.frameBits;
    for (const gl::WarmTarget target : targets) {
        gl::WarmDraw depthFirst = mesh(glsl::kPrepassVertex, glsl::kDepthFragment);
        depthFirst.target = target;
        depthFirst.colorWrite = false;
        depthFirst.cull = true;
        out.push_back(depthFirst);
        for (const bool blended : {false, true}) {
            if (blended) {
                gl::WarmDraw skyDraw;
                skyDraw.vertex = glsl::kSkyVertex;
                skyDraw.fragment = glsl::kSkyFragment;
                skyDraw.target = target;
                skyDraw.depthTest = true;
                skyDraw.depthWrite = false;
                out.push_back(std::move(skyDraw));
            }
            for (const int variant : {frameBits | kLitShadow, frameBits})
                // Opaque surfaces the pre-pass leaves out write their own depth.
                for (const bool writes : {false, true}) {
                    if (blended && writes) continue;
                    gl::WarmDraw surface = mesh(glsl::kLitVertex, litFragmentSource(variant));
                    surface.samplers = {{"uTex", 0}, {"uShadowMap", 1}, {"uEnvMap", 2}};
                    surface.textures = {white, shadowMap};
                    surface.target = target;
                    surface.depthWrite = writes;
                    surface.cull = true;
                    surface.blend = blended;
                    out.push_back(surface);
                    // Meshes without colours read a constant instead: another vertex stage.
                    if (!blended && !writes && variant & kLitShadow) {
                        surface.vertices = gl::WarmVertices::MeshNoColors;
                        out.push_back(std::move(surface));
                    }
                }
        }
    }
    // A probe's faces are copied into its cube, whose mip chain is made then; pictures
    // with mips get theirs as they are uploaded.
    gl::WarmDraw faces;
    faces.op = gl::WarmOp::ColorBlit;
    out.push_back(faces);
    gl::WarmTexture cube;
    cube.target = GL_TEXTURE_CUBE_MAP;
    cube.mipmaps = true;
    cube.minFilter = GL_LINEAR_MIPMAP_LINEAR;
    gl::WarmTexture mipped = cube;
    mipped.target = GL_TEXTURE_2D;
    for (const gl::WarmTexture& t : {cube, mipped}) {
        gl::WarmDraw chain;
        chain.op = gl::WarmOp::Mipmaps;
        chain.textures = {t};
        out.push_back(std::move(chain));
    }
    // World-space canvases: text, and pictures a camera draws, clipped or not; plain colour.
    const gl::WarmTexture drawn;
    std::vector<gl::WarmTexture> pictures = {drawn};
    if (const Texture* atlas = ui::Font::atlasTexture())
        pictures.push_back(warmTextureOf(*atlas, s.anisotropy));
    for (const char* defines : {"", "#define CLIP\n"})
        for (const gl::WarmTexture& t : pictures)
            out.push_back(overlayWarm(defines, &t, scene, true, true));
    out.push_back(overlayWarm("#define SOLID\n", nullptr, scene, true, true));
    if (s.post) {
        std::vector<gl::WarmDraw> passes = post->warmDraws(s.size.x, s.size.y, s.hdr);
        for (gl::WarmDraw& p : passes)
            out.push_back(std::move(p));
    }
    return out;
}

} // namespace eng
