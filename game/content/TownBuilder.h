#pragma once
// Turns the town layout into scene objects:
//   - static geometry batched with Mesh::combine, one renderer per material and area, so the
//     whole town costs a few dozen draw calls and far-away areas are culled;
//   - box colliders for everything solid;
//   - the dealership buildings in the shape the dealership manager expects (building n is
//     child n - 1 of "Concessionarie"; its child 0 is the arrival point, child 1 the interior
//     shown with the building, then the desk, laptop, TV, exposers and tablets);
//   - an empty object at every other named point, and the floors for the navmesh bake.
#include "engine/nav/NavMesh.h"
#include "game/content/TownLayout.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace eng {
class GameObject;
class Transform;
} // namespace eng

struct TownScene {
    eng::GameObject* root = nullptr;        ///< "Citta"
    eng::GameObject* dealerships = nullptr; ///< "Concessionarie": the buildings in order
    /// buildings[n - 1] is dealership n.
    std::vector<eng::GameObject*> buildings;
    /// One per TownLayout::doors, same order. They stay outside the buildings so a closed,
    /// hidden building still shows its closed doors.
    std::vector<eng::GameObject*> doors;
    /// Every named point of the layout. An exposer's object has child 0 "Piattaforma" (the
    /// turntable) and child 1 its ".stand" point; "bus.stop" has child 0 "bus.stopMarker".
    std::unordered_map<std::string, eng::GameObject*> points;
    /// The walkable floors and the obstacles on them, for NavMesh::bake.
    std::vector<eng::NavGeometry> navGeometry;
    int meshRenderers = 0;
    int triangles = 0;

    /// The object of a named point, or null (logged) when the layout has none.
    eng::GameObject* point(const std::string& name) const;
};

class TownBuilder {
  public:
    struct Options {
        bool meshes = true;       ///< false: colliders and points only
        float chunkSize = 120.0f; ///< metres; static batches are split on this grid for culling
    };
    /// Builds the town under `parent` (the scene root when null). The objects belong to the
    /// running scene; the returned pointers are valid until it unloads.
    static TownScene build(const TownLayout& layout, const Options& options,
                           eng::Transform* parent = nullptr);
    static TownScene build(const TownLayout& layout) { return build(layout, Options{}); }
};
