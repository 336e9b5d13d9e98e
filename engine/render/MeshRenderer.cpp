/*
 * Keeps a list of the live mesh renderers, caches their world-space bounds and passes visibility
 * changes on to the components beside them. Each renderer's stored index must equal its slot in
 * the list, which the constructor and destructor maintain. setVisible notifies on a change, while
 * the first isVisible question may fill the flag silently.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/Culling.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"

namespace eng {
namespace {
// Leaked on purpose: renderers destroyed during static teardown still unregister.
std::vector<MeshRenderer*>& registry() {
    static auto* r = new std::vector<MeshRenderer*>();
    return *r;
}
} // namespace

MeshRenderer::MeshRenderer() {
    registryIndex_ = registry().size();
    registry().push_back(this);
}

MeshRenderer::~MeshRenderer() {
    auto& r = registry();
    // The last entry fills the hole, so removal takes constant time but all() does not keep
    // creation order.
    MeshRenderer* last = r.back();
    r[registryIndex_] = last;
    last->registryIndex_ = registryIndex_;
    r.pop_back();
}

const std::vector<MeshRenderer*>& MeshRenderer::all() {
    return registry();
}

Material* MeshRenderer::materialFor(size_t subMesh) const {
    if (materials.empty()) return nullptr;
    // With two materials, sub-mesh 1 takes materials[1] and so does sub-mesh 5.
    return materials[subMesh < materials.size() ? subMesh : materials.size() - 1].get();
}

void MeshRenderer::worldBounds(glm::vec3& mn, glm::vec3& mx) const {
    if (!mesh) {
        mn = mx = transform().position();
        return;
    }
    const Transform& t = transform();
    // Neither pointer ordering before the other means they share one control block, which is
    // tested without locking the weak pointer.
    const bool sameMesh = !boundsMesh_.owner_before(mesh) && !mesh.owner_before(boundsMesh_);
    if (!boundsValid_ || !sameMesh || boundsMeshVersion_ != mesh->version() ||
        boundsTransformVersion_ != t.version()) {
        transformBounds(t.localToWorldMatrix(), mesh->boundsMin(), mesh->boundsMax(), boundsMin_, boundsMax_);
        if (!sameMesh) boundsMesh_ = mesh;
        boundsMeshVersion_ = mesh->version();
        boundsTransformVersion_ = t.version();
        boundsValid_ = true;
    }
    mn = boundsMin_;
    mx = boundsMax_;
}

bool MeshRenderer::isVisible() const {
    if (!tracked_) {
        tracked_ = true;
        // No callback is owed: a renderer with listeners is tracked from the first pass.
        if (!RenderSystem::get().backend()) visible_ = RenderSystem::get().seenInLastPass(*this);
    }
    return visible_;
}

void MeshRenderer::onDisable() {
    setVisible(false);
}

void MeshRenderer::setVisible(bool v) {
    if (v == visible_) return;
    // Stored before the callbacks run, so a nested call with the same value returns at once.
    visible_ = v;
    GameObject* go = gameObject();
    if (!go) return;
    // By index: a callback may add components to this object.
    const auto& comps = go->components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->isDestroyPending()) continue;
        if (v)
            c->onBecameVisible();
        else
            c->onBecameInvisible();
    }
}

} // namespace eng
