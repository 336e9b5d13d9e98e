#pragma once
// OpenGL 3.3 core renderer (shaders kept GLES 3 compatible), loaded through libepoxy.
// Needs a current GL context for its whole life; the platform creates it first.
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class MeshRenderer;

class GlRenderer : public RenderBackend {
  public:
    /// GL contexts of their own for threads that compile the first frames' programs for
    /// their draw states ahead of those draws (see ShaderWarmup): `bind(i, true)` makes
    /// context i current on the calling thread, `bind(i, false)` lets it go; `release` runs
    /// on the renderer's thread once every worker is done, to free them.
    struct WarmupContexts {
        int count = 0;
        std::function<bool(int, bool)> bind;
        std::function<void()> release;
    };
    GlRenderer();
    explicit GlRenderer(WarmupContexts warmup);
    ~GlRenderer() override;

    /// Draws every active camera (render textures first), then the screen overlays.
    void renderFrame() override;
    /// Writes the last drawn frame (the default framebuffer) as a PNG, top row first.
    bool saveScreenshot(const std::string& path);
    /// In software GL a buffer swap waits until everything submitted is drawn. There each
    /// frame is shown from inside the next one, where that one waits for its own offscreen
    /// passes anyway, so the next frame's logic and passes overlap this one's last passes.
    /// Takes the swap and returns true where frames are held so; false (a GPU) leaves the
    /// swap after each frame to the caller.
    bool holdFrames(std::function<void()> present);

    struct Stats {
        int drawCalls = 0;
        long long triangles = 0;
        int shadowCasters = 0;       ///< casters drawn into the shadow map
        int cachedShadowCasters = 0; ///< still casters whose kept depth was reused instead
        long long shadowTriangles = 0, prepassTriangles = 0; ///< parts of `triangles`
        int occluded = 0;        ///< renderers left out as wholly behind an Occluder
        int textureCameras = 0;  ///< render-texture cameras drawn
        int programSwitches = 0; ///< colour draws that changed the lit program
        int materialChanges = 0; ///< colour draws that set the material's uniforms
    };
    const Stats& stats() const { return stats_; }

    /// One draw of the shadow or a colour pass: `indexCount` indices of the renderer's mesh
    /// from `firstIndex` (the depth pre-pass repeats the colour pass's and is not listed).
    struct Submission {
        const MeshRenderer* renderer;
        uint32_t firstIndex, indexCount;
        /// The indices drawn from when not the mesh's own (the shadow pass's regrouped copy).
        const std::vector<uint32_t>* indices = nullptr;
    };
    /// Frames append their draws here while set (benchmarks); null stops it. Not owned.
    void setSubmissionLog(std::vector<Submission>* log);
    /// Shadow map resolution (square); the quality level's replaces it at the next frame.
    void setShadowMapSize(int size);

    /// What the last frame applied of RenderQuality (for tests, benchmarks and the log).
    struct QualityState {
        int shadowMapSize = 0;
        float shadowDistance = 0;            ///< metres
        float drawDistance = 0;              ///< metres
        int sceneWidth = 0, sceneHeight = 0; ///< pixels the 3D scene was drawn at
        bool hdr = false, postProcessing = false;
        int bloomWidth = 0, bloomHeight = 0;
        float anisotropy = 1, maxAnisotropySupported = 1;
        int probeRenders = 0, probeFaceSize = 0; ///< reflection probe renders so far, last face size
        long long distanceCulled = 0;            ///< renderers skipped as too far, so far
    };
    const QualityState& qualityState() const { return quality_; }
    /// The anisotropy a texture's sampler really has (reads it back from GL); 0 when not uploaded.
    float samplerAnisotropy(const Texture& texture);

    /// Whether warming up the shaders pays with the current context: software GL with its
    /// shader cache on (the only way compiled code reaches another context).
    static bool shaderWarmupHelps();
    /// Waits for the warm-up's queued draws and frees its contexts (tests; a no-op without it).
    void finishShaderWarmup();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Stats stats_;
    QualityState quality_;
};

} // namespace eng
