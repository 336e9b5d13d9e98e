#include "game/scene_utils/MeshCombiner.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <vector>

namespace {

// Parts whose materials differ only by colour share a sub-mesh: the colour goes
// into the vertex colours, so the group's material is the first one in white.
bool sameShading(const eng::Material& a, const eng::Material& b) {
    return a.kind == b.kind && a.texture == b.texture && a.emission == b.emission &&
           a.smoothness == b.smoothness && a.metallic == b.metallic && a.textureScale == b.textureScale &&
           a.textureOffset == b.textureOffset;
}

struct Group {
    std::shared_ptr<eng::Material> material;
    std::vector<eng::Mesh::Instance> parts;
};

} // namespace

void MeshCombiner::start() {
    Combine();
}

eng::MeshRenderer* MeshCombiner::Combine() {
    eng::GameObject* self = gameObject();
    if (combined_) return self->getComponent<eng::MeshRenderer>();
    combined_ = true;
    // The parts are baked in this object's space, so the combined mesh stays where
    // the pieces were wherever this object stands.
    const glm::mat4 toLocal = transform().worldToLocalMatrix();
    std::vector<Group> groups;
    for (eng::MeshRenderer* part : self->getComponentsInChildren<eng::MeshRenderer>()) {
        if (!part->mesh) continue;
        for (size_t sub = 0; sub < part->mesh->subMeshCount(); ++sub) {
            eng::Material* m = part->materialFor(sub);
            const eng::Material shading = m ? *m : eng::Material{};
            Group* group = nullptr;
            for (Group& g : groups)
                if (sameShading(*g.material, shading)) group = &g;
            if (!group) {
                groups.push_back({shading.clone(), {}});
                groups.back().material->color = glm::vec4(1.0f);
                group = &groups.back();
            }
            // One sub-mesh of the part on its own, so each keeps its own colour.
            std::shared_ptr<const eng::Mesh> piece = part->mesh;
            if (part->mesh->subMeshCount() > 1) {
                auto only = std::make_shared<eng::Mesh>(*part->mesh);
                const eng::Mesh::SubMesh range = part->mesh->subMesh(sub);
                only->indices.assign(part->mesh->indices.begin() + range.firstIndex,
                                     part->mesh->indices.begin() + range.firstIndex + range.indexCount);
                only->subMeshes.clear();
                only->apply();
                piece = only;
            }
            group->parts.push_back(
                {piece, toLocal * part->transform().localToWorldMatrix(), shading.color * part->color});
        }
        if (part->gameObject() != self) part->gameObject()->setActive(false);
    }
    if (groups.empty()) return nullptr;

    std::vector<eng::Mesh::Instance> merged;
    auto* own = self->getComponent<eng::MeshRenderer>();
    if (!own) own = self->addComponent<eng::MeshRenderer>();
    own->materials.clear();
    for (Group& g : groups) {
        merged.push_back({eng::Mesh::combine(g.parts, true), glm::mat4(1.0f), glm::vec4(1.0f)});
        own->materials.push_back(g.material);
    }
    own->mesh = eng::Mesh::combine(merged, false);
    own->color = glm::vec4(1.0f);
    own->mesh->apply();
    self->setActive(true);
    return own;
}
