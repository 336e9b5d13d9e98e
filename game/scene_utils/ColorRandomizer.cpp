/*
 * Draws one set of colours, sized by the first renderer's material slots, and then paints each
 * listed renderer from that same set; without a first renderer nothing changes.
 */
#include "game/scene_utils/ColorRandomizer.h"

#include "engine/math/Random.h"
#include "engine/render/MeshRenderer.h"

#include <glm/glm.hpp>

#include <algorithm>

void ColorRandomizer::RandomizeMeshesColors() {
    if (meshesToRandomize.empty() || !meshesToRandomize.front()) return;
    std::vector<glm::vec4> colors;
    const size_t slots = meshesToRandomize.front()->materials.size();
    for (size_t j = 0; j < slots; ++j) {
        const float r = eng::Random::range(0.0f, 1.0f);
        const float g = eng::Random::range(0.0f, 1.0f);
        const float b = eng::Random::range(0.0f, 1.0f);
        colors.emplace_back(r, g, b, 1.0f);
    }
    for (auto& renderer : meshesToRandomize) {
        if (!renderer) continue;
        // The shortest list sets the limit: with colours for 2 slots, a renderer with 3 materials
        // keeps its third, and a slot beyond randomizableColor is left alone.
        const size_t n = std::min({renderer->materials.size(), colors.size(), randomizableColor.size()});
        for (size_t j = 0; j < n; ++j) {
            if (!randomizableColor[j] || !renderer->materials[j]) continue;
            auto own = renderer->materials[j]->clone();
            own->color = colors[j];
            renderer->materials[j] = std::move(own);
        }
    }
}
