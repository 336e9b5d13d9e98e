#pragma once
// The render layer's hook into the frame: the visibility pass (headless too) and
// the hand-off to a backend. Install once per runtime: RenderSystem::install().
#include "engine/render/Culling.h"
#include "engine/render/OverlayPass.h"
#include "engine/scene/Runtime.h"

#include <functional>
#include <utility>
#include <vector>

namespace eng {

class Camera;
class MeshRenderer;

/// Draws a frame from the scene's cameras, renderers and overlays (the GL backend).
class RenderBackend {
  public:
    virtual ~RenderBackend() = default;
    virtual void renderFrame() = 0;
};

class RenderSystem : public System {
  public:
    static RenderSystem& get();
    /// Registers the system with the runtime (again after Runtime::reset). Idempotent.
    static void install();

    /// The backend that draws each frame; null (the default) draws nothing. Not owned.
    void setBackend(RenderBackend* backend) { backend_ = backend; }
    RenderBackend* backend() const { return backend_; }

    using OverlaySource = std::function<void(std::vector<const OverlayBatch*>&)>;
    /// The UI layer appends its canvases' draw data each frame; the batches must
    /// live until the frame is drawn.
    void setOverlaySource(OverlaySource source) { overlaySource_ = std::move(source); }
    void collectOverlays(std::vector<const OverlayBatch*>& out) const;

    /// Cameras that draw this frame: enabled, render-texture ones first, then by depth.
    static std::vector<Camera*> activeCameras();
    /// Whether `camera` would draw a renderer's world box on `layer`.
    static bool cameraSees(const Camera& camera, int layer, glm::vec3 boxMin, glm::vec3 boxMax);

    void visibility() override;
    void render() override;

    /// Renderers found visible in the last visibility pass (without a backend, among
    /// the ones it looked at: see MeshRenderer::isVisible).
    size_t visibleCount() const { return visibleCount_; }
    /// Whether the cameras of the last pass see the renderer where it is now.
    bool seenInLastPass(const MeshRenderer& r) const;

  private:
    RenderSystem() = default;
    struct View {
        FrustumPlanes planes;
        uint32_t mask;
    };
    std::vector<View> views_;
    RenderBackend* backend_ = nullptr;
    OverlaySource overlaySource_;
    size_t visibleCount_ = 0;
    std::vector<std::pair<Ref<MeshRenderer>, bool>> changed_;
};

} // namespace eng
