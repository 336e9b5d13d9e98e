#include "game/scene_utils/ColorRandomizer.h"
#include "engine/math/Random.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"

#include <gtest/gtest.h>

// A bus body of two slots (paint, glass) where only the paint changes, and a door
// panel with a third slot the first renderer does not have.
TEST(ColorRandomizer, OneColourPerSlotOnEveryRendererAndExtraSlotsKeepTheirs) {
    eng::Runtime::reset();
    eng::Random::seed(5);
    auto shared = eng::Material::lit({1, 1, 1, 1});
    auto glass = eng::Material::lit({0.1f, 0.1f, 0.1f, 1});
    auto* go = eng::GameObject::create("Bus");
    auto* body = go->addComponent<eng::MeshRenderer>();
    body->materials = {shared, glass};
    auto* door = eng::GameObject::create("Door", &go->transform())->addComponent<eng::MeshRenderer>();
    auto extra = eng::Material::lit({0.5f, 0.5f, 0.5f, 1});
    door->materials = {shared, glass, extra};
    auto* randomizer = go->addComponent<ColorRandomizer>();
    randomizer->meshesToRandomize = {body, door};
    randomizer->randomizableColor = {true, false, true};

    randomizer->RandomizeMeshesColors();
    EXPECT_EQ(body->materials[0]->color, door->materials[0]->color);
    EXPECT_NE(body->materials[0]->color, glm::vec4(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(body->materials[0]->color.a, 1);
    EXPECT_EQ(body->materials[1], glass);            // not randomizable
    EXPECT_EQ(door->materials[2], extra);            // the first renderer has no third slot
    EXPECT_EQ(shared->color, glm::vec4(1, 1, 1, 1)); // the shared material itself is left alone

    const glm::vec4 first = body->materials[0]->color;
    randomizer->RandomizeMeshesColors();
    EXPECT_NE(body->materials[0]->color, first);
    eng::Runtime::reset();
}
