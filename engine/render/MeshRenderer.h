#pragma once
// Draws a mesh with one material per sub-mesh, and tracks whether any camera sees it.
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace eng {

class MeshRenderer : public Component {
  public:
    MeshRenderer();
    ~MeshRenderer() override;

    std::shared_ptr<Mesh> mesh;
    /// materials[i] shades sub-mesh i; missing entries reuse the last one.
    std::vector<std::shared_ptr<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;
    /// Per-object colour multiplied into the material's, so many objects can share one material.
    glm::vec4 color{1.0f};

    /// The first material, or null.
    Material* material() const { return materials.empty() ? nullptr : materials[0].get(); }
    void setMaterial(std::shared_ptr<Material> m) { materials.assign(1, std::move(m)); }
    Material* materialFor(size_t subMesh) const;

    /// Seen by an enabled camera in the last visibility pass (false while disabled).
    /// Without a render backend the pass looks only at renderers whose visibility is
    /// asked for or listened to; the first question is answered from the last pass's views.
    bool isVisible() const;
    /// The mesh bounds in world space, from the current transform (kept until the
    /// transform, the mesh or the mesh's contents change).
    void worldBounds(glm::vec3& min, glm::vec3& max) const;

    void onDisable() override;

    /// Every existing renderer, enabled or not; for the render system and backends.
    static const std::vector<MeshRenderer*>& all();
    /// Sets isVisible and tells the object's components when it changes.
    void setVisible(bool visible);

  private:
    friend class RenderSystem;
    mutable bool visible_ = false;
    mutable bool tracked_ = false; // someone asked isVisible or listens for its changes
    size_t registryIndex_ = 0;
    // The last world bounds and what they were made from. The weak pointer keeps the old
    // mesh's control block, so a new mesh at a freed one's address never matches it.
    mutable glm::vec3 boundsMin_{0.0f}, boundsMax_{0.0f};
    mutable std::weak_ptr<Mesh> boundsMesh_;
    mutable uint64_t boundsMeshVersion_ = 0;
    mutable unsigned boundsTransformVersion_ = 0;
    mutable bool boundsValid_ = false;
};

} // namespace eng
