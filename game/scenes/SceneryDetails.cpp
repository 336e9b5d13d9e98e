/*
 * Places planters outside and potted plants inside the four corners of each showroom, then merges
 * them so that a whole group draws as one mesh. BuildSceneryDetails collects coloured parts in two
 * lists while walking the dealerships, and Group turns each list into one child of a common root.
 * DetailsHandler sits on that root, so the order of the Group calls decides which child index
 * holds what.
 */
#include "game/scenes/SceneryDetails.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/content/TownLayout.h"
#include "game/ui/DetailsHandler.h"

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace {

using Parts = std::vector<eng::Mesh::Instance>;

void Add(Parts& parts, const std::shared_ptr<eng::Mesh>& mesh, glm::vec3 at, glm::vec4 colour) {
    parts.push_back({mesh, glm::translate(glm::mat4(1.0f), at), colour});
}

// The child is created before the empty check on purpose: an empty group still takes its place, so
// the groups after it keep their child index. The material is white, which leaves the tint to the
// colour carried by each part.
void Group(eng::GameObject* root, const char* name, const Parts& parts) {
    eng::GameObject* go = eng::GameObject::create(name, &root->transform());
    if (parts.empty()) return;
    auto* r = go->addComponent<eng::MeshRenderer>();
    r->mesh = eng::Mesh::combine(parts);
    r->setMaterial(eng::Material::lit(glm::vec4(1.0f), 0.2f));
}

} // namespace

DetailsHandler* BuildSceneryDetails(const TownLayout& layout) {
    const auto planter = eng::Mesh::box({1.2f, 0.5f, 0.6f});
    const auto bush = eng::Mesh::sphere(0.42f, 12, 8);
    const auto pot = eng::Mesh::cylinder(0.24f, 0.45f, 12);
    const auto leaves = eng::Mesh::sphere(0.36f, 12, 8);
    const glm::vec4 stone{0.55f, 0.53f, 0.50f, 1}, green{0.22f, 0.46f, 0.20f, 1},
        clay{0.62f, 0.34f, 0.22f, 1};
    const float floorY = TownLayout::kFloorHeight;

    Parts outside, inside;
    for (const TownDealership& d : layout.dealerships) {
        const TownRect& f = d.footprint;
        // Comparing floats with == holds here because x and z are copies of the footprint's own
        // limits. With minX = 10 the planter stands at x = 9 and the pot at x = 11.2.
        for (float x : {f.minX, f.maxX})
            for (float z : {f.minZ, f.maxZ}) {
                // Just outside each corner, on the pavement; just inside it, on the showroom floor.
                const glm::vec3 out(x + (x == f.minX ? -1.0f : 1.0f), TownLayout::kSidewalkHeight,
                                    z + (z == f.minZ ? -1.0f : 1.0f));
                // Meshes are placed by their centre: a planter 0.5 high is raised 0.25 to rest on
                // the pavement. The bush, radius 0.42 at 0.7, reaches down to 0.28 and so is sunk
                // into the planter's top.
                Add(outside, planter, out + glm::vec3(0, 0.25f, 0), stone);
                Add(outside, bush, out + glm::vec3(0, 0.7f, 0), green);
                const glm::vec3 in(x + (x == f.minX ? 1.2f : -1.2f), floorY,
                                   z + (z == f.minZ ? 1.2f : -1.2f));
                Add(inside, pot, in + glm::vec3(0, 0.225f, 0), clay);
                Add(inside, leaves, in + glm::vec3(0, 0.75f, 0), green);
            }
    }
    eng::GameObject* root = eng::GameObject::create("Dettagli");
    Group(root, "Essenziali", {});
    Group(root, "Fioriere", outside);
    Group(root, "Piante", inside);
    return root->addComponent<DetailsHandler>();
}
