#include "engine/render/RenderSystem.h"

#include "engine/render/Camera.h"
#include "engine/render/Culling.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>

namespace eng {

RenderSystem& RenderSystem::get() {
    static RenderSystem s;
    return s;
}

void RenderSystem::install() {
    // After game logic and animation (lateUpdate runs before visibility anyway);
    // a late order keeps rendering after other systems' hooks.
    Runtime::get().addSystem(&get(), 1000);
}

void RenderSystem::collectOverlays(std::vector<const OverlayBatch*>& out) const {
    if (overlaySource_) overlaySource_(out);
}

std::vector<Camera*> RenderSystem::activeCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Camera::all())
        if (c->isActiveAndEnabled() && !c->isDestroyPending()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        const bool at = a->targetTexture != nullptr, bt = b->targetTexture != nullptr;
        if (at != bt) return at;
        return a->depth < b->depth;
    });
    return out;
}

bool RenderSystem::cameraSees(const Camera& camera, int layer, glm::vec3 mn, glm::vec3 mx) {
    if (!(camera.cullingMask & (1u << (layer & 31)))) return false;
    return FrustumPlanes::fromMatrix(camera.viewProjectionMatrix()).intersects(mn, mx);
}

bool RenderSystem::seenInLastPass(const MeshRenderer& r) const {
    if (!r.mesh || r.isDestroyPending() || !r.isActiveAndEnabled()) return false;
    glm::vec3 mn, mx;
    r.worldBounds(mn, mx);
    const uint32_t bit = 1u << (r.gameObject()->layer() & 31);
    for (const View& v : views_)
        if ((v.mask & bit) && v.planes.intersects(mn, mx)) return true;
    return false;
}

void RenderSystem::visibility() {
    views_.clear();
    for (Camera* c : activeCameras())
        views_.push_back({FrustumPlanes::fromMatrix(c->viewProjectionMatrix()), c->cullingMask});

    // Headless, nothing draws: only renderers someone asks about or listens to are
    // worth their bounds and frustum tests.
    const bool everyRenderer = backend_ != nullptr;
    size_t visible = 0;
    // Callbacks may create or destroy renderers, so the walk only records changes;
    // they are applied afterwards through handles.
    auto& changed = changed_;
    changed.clear();
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!everyRenderer && !r->tracked_) {
            const GameObject* go = r->gameObject();
            if (!go || !go->hasVisibilityListeners()) continue;
            r->tracked_ = true;
        }
        const bool seen = seenInLastPass(*r);
        if (seen) ++visible;
        if (seen != r->isVisible()) changed.emplace_back(Ref<MeshRenderer>(r), seen);
    }
    for (auto& [ref, seen] : changed)
        if (MeshRenderer* r = ref.get(); r && !r->isDestroyPending() && (!seen || r->isActiveAndEnabled()))
            r->setVisible(seen);
    changed.clear();
    visibleCount_ = visible;
}

void RenderSystem::render() {
    if (backend_) backend_->renderFrame();
}

} // namespace eng
