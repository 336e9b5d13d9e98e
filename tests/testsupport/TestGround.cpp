/*
 * Builds a grid of shared vertices with two triangles per tile and gives it to a mesh collider on
 * a new object.
 */
#include "tests/testsupport/TestGround.h"

#include "engine/physics/MeshCollider.h"
#include "engine/scene/GameObject.h"

#include <cstdint>
#include <vector>

namespace testsupport {

eng::GameObject* FlatTiledGround(int tiles, int layer) {
    constexpr float tile = 50;
    const int n = tiles;
    // Shifts the grid to centre it: 4 tiles span 200 m, from -100 to 100.
    const float half = static_cast<float>(n) * tile / 2;
    std::vector<glm::vec3> pos;
    std::vector<std::uint32_t> idx;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            pos.push_back({static_cast<float>(x) * tile - half, 0, static_cast<float>(z) * tile - half});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Each row has n + 1 vertices, so b is the vertex one row further in z. With n = 2,
            // the tile at x = 1, z = 1 has a = 4 and b = 7.
            const auto a = static_cast<std::uint32_t>(z * (n + 1) + x),
                       b = a + static_cast<std::uint32_t>(n) + 1;
            // This order makes both triangles face up (+y).
            idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    auto* go = eng::GameObject::create("ground");
    go->setLayer(layer);
    go->addComponent<eng::MeshCollider>()->setMesh(std::move(pos), std::move(idx));
    return go;
}

} // namespace testsupport
