/*
 * Builds car meshes for each style and checks them as geometry, then checks the game objects made
 * from them. The geometry half takes sizes from a table, calls BuildCarGeometry and measures the
 * result: array consistency, winding, overall size, wheel placement and lamp positions. The axes
 * used throughout are y up, the nose at +z and the right side at +x, with the ground at y = 0. The
 * prefab half creates two instances of one entry inside a freshly reset runtime and checks what
 * they share and what each owns.
 */
#include "game/content/CarModels.h"
#include "game/core/Catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Starts inside out, so the first point added sets both corners. A box that got no points keeps lo
// above hi.
struct Box {
    glm::vec3 lo{std::numeric_limits<float>::max()};
    glm::vec3 hi{-std::numeric_limits<float>::max()};
    void add(glm::vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
};

// Dimensions typical of each style, as the catalogues give them.
CarShape shapeFor(const std::string& style) {
    // The numbers are length, width, height and wheelbase, in that order.
    if (style == "city") return {style, 3.5f, 1.62f, 1.5f, 2.3f};
    if (style == "hatch") return {style, 4.0f, 1.74f, 1.47f, 2.55f};
    if (style == "suv") return {style, 4.6f, 1.86f, 1.7f, 2.7f};
    if (style == "coupe") return {style, 4.5f, 1.8f, 1.35f, 2.65f};
    if (style == "sport") return {style, 4.4f, 1.85f, 1.25f, 2.5f};
    if (style == "supercar") return {style, 4.5f, 1.95f, 1.15f, 2.65f};
    if (style == "pickup") return {style, 5.3f, 1.86f, 1.8f, 3.2f};
    if (style == "van") return {style, 5.0f, 1.95f, 1.95f, 3.0f};
    if (style == "wagon") return {style, 4.75f, 1.82f, 1.5f, 2.8f};
    // Any style not listed above, the sedan among them, gets these sizes.
    return {style, 4.66f, 1.81f, 1.44f, 2.76f};
}

// The vertex arrays run in parallel, one normal, uv and colour for each position, and every three
// indices form a triangle. A failed ASSERT leaves only this function, so the caller goes on with
// its next part.
void checkPart(const CarMeshData& m, const char* part) {
    SCOPED_TRACE(part);
    ASSERT_FALSE(m.positions.empty());
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    ASSERT_EQ(m.colors.size(), m.positions.size());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (auto i : m.indices)
        ASSERT_LT(i, m.positions.size());
    for (const auto& n : m.normals)
        ASSERT_NEAR(glm::length(n), 1.0f, 1e-3f);
    for (const auto& p : m.positions)
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// Share of triangles whose winding faces away from their vertex normals;
// a few slivers may disagree, a flipped part would be near 100 %.
float inwardShare(const CarMeshData& m) {
    int bad = 0, total = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                  c = m.positions[m.indices[i + 2]];
        glm::vec3 fn = glm::cross(b - a, c - a);
        // A triangle with almost no area has no dependable direction. It is left out of the total
        // too, so it can't dilute the share.
        if (glm::length(fn) < 1e-8f) continue;
        // Only the sign of the dot product matters, so the sum needs no averaging.
        glm::vec3 vn = m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
        ++total;
        if (glm::dot(fn, vn) < 0) ++bad;
    }
    return total ? static_cast<float>(bad) / static_cast<float>(total) : 0.0f;
}

// The parameter is the style name, and each style runs as a test of its own.
class CarGeometryTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CarGeometryTest, FitsDimensionsAndBudget) {
    CarShape s = shapeFor(GetParam());
    CarGeometry g = BuildCarGeometry(s);

    const std::pair<const CarMeshData*, const char*> parts[] = {
        {&g.body, "body"},           {&g.glass, "glass"},       {&g.trim, "trim"},
        {&g.headLights, "head"},     {&g.brakeLights, "brake"}, {&g.wheelRight, "wheelRight"},
        {&g.wheelLeft, "wheelLeft"},
    };
    for (auto [m, name] : parts) {
        checkPart(*m, name);
        EXPECT_LT(inwardShare(*m), 0.02f) << name;
    }

    Box all;
    for (auto [m, name] : parts)
        if (m != &g.wheelRight && m != &g.wheelLeft)
            for (auto p : m->positions)
                all.add(p);
    // Wheel meshes are modelled around their own centre and have to be moved to each of the four
    // places. Even indices are left wheels and odd ones right; 0 and 1 are in front, 2 and 3
    // behind.
    for (int w = 0; w < 4; ++w)
        for (auto p : (w % 2 ? g.wheelRight : g.wheelLeft).positions)
            all.add(p + g.wheelCentres[w]);

    // Three percent: a length of 4.0 may come out between 3.88 and 4.12.
    const float tol = 0.03f;
    EXPECT_NEAR(all.hi.z - all.lo.z, s.length, s.length * tol);
    EXPECT_NEAR(all.hi.x - all.lo.x, s.width, s.width * tol);
    EXPECT_NEAR(all.hi.y - all.lo.y, s.height, s.height * tol);
    EXPECT_NEAR(all.lo.y, 0.0f, 0.01f);
    // The two ends cancel out when the car is centred, so their sum measures twice the shift.
    EXPECT_NEAR(all.hi.z + all.lo.z, 0.0f, 0.02f) << "centred along z";
    EXPECT_NEAR(all.hi.x + all.lo.x, 0.0f, 0.01f) << "centred along x";
    EXPECT_LT(g.triangleCount(), 3000u);

    // Wheels: at +-wheelbase/2, touching the ground, left ones on the left,
    // front ones at +z, and inside the body's width.
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE(w);
        const CarMeshData& wm = w % 2 ? g.wheelRight : g.wheelLeft;
        Box wb;
        for (auto p : wm.positions)
            wb.add(p + g.wheelCentres[w]);
        // A wheelbase of 2.55 puts the front wheels at z = 1.275 and the rear ones at -1.275.
        EXPECT_NEAR(g.wheelCentres[w].z, (w < 2 ? 0.5f : -0.5f) * s.wheelbase, 1e-4f);
        EXPECT_NEAR(wb.lo.y, 0.0f, 0.01f);
        EXPECT_NEAR((wb.hi.y - wb.lo.y) * 0.5f, g.wheelRadius, 0.01f);
        EXPECT_EQ(g.wheelCentres[w].x > 0, w % 2 == 1);
        EXPECT_LE(std::abs(wb.hi.x), s.width * 0.5f + 1e-3f);
        EXPECT_LE(std::abs(wb.lo.x), s.width * 0.5f + 1e-3f);
    }
    // Rims face outwards: the light (rim-coloured) vertices sit on the outer side.
    for (auto [m, sign] : {std::pair{&g.wheelRight, 1.0f}, std::pair{&g.wheelLeft, -1.0f}}) {
        float rimX = 0;
        int n = 0;
        // The comma joins both updates under the one condition, so n counts exactly the vertices
        // summed in rimX.
        for (size_t i = 0; i < m->positions.size(); ++i)
            if (m->colors[i].r > 0.5f) rimX += m->positions[i].x, ++n;
        ASSERT_GT(n, 0);
        // The mean is in the wheel's own space, where outwards is +x for the right wheel and -x
        // for the left; the sign folds both into one check.
        EXPECT_GT(rimX / static_cast<float>(n) * sign, 0.0f);
    }
    // Lamps: head lights at the nose, brake lights at the tail.
    for (auto p : g.headLights.positions)
        EXPECT_GT(p.z, s.length * 0.5f - 0.3f);
    for (auto p : g.brakeLights.positions)
        EXPECT_LT(p.z, -s.length * 0.5f + 0.3f);
}

// The style becomes part of the test name, so styles must be unique and free of characters
// GoogleTest refuses there, such as spaces and dashes.
INSTANTIATE_TEST_SUITE_P(EveryStyle, CarGeometryTest, ::testing::ValuesIn(CarStyles()),
                         [](const auto& paramInfo) { return paramInfo.param; });

TEST(CarGeometry, StylesDifferInProfile) {
    // A van's roof runs almost to its nose, a sedan's stops well short of it:
    // the styles must not collapse into one shape.
    auto roofFront = [](const std::string& style) {
        // All styles get the same sizes here, so any difference comes from the profile alone.
        CarGeometry g = BuildCarGeometry({style, 4.6f, 1.8f, 1.5f, 2.7f});
        // Far behind a car 4.6 long, so the first roof vertex replaces it. Roof means above 97 %
        // of the height, here y > 1.455.
        float z = -10;
        for (auto p : g.body.positions)
            if (p.y > 1.5f * 0.97f) z = std::max(z, p.z);
        return z;
    };
    EXPECT_GT(roofFront("van"), roofFront("sedan") + 0.5f);
    EXPECT_GT(roofFront("sedan"), roofFront("supercar"));
}

TEST(CarGeometry, NonsenseSizesStillBuildASafeShape) {
    // One row each for zero sizes with a known style, an unknown style with a negative length, a
    // NaN length, and a wheelbase that can't fit.
    const CarShape bad[] = {
        {"sedan", 0, 0, 0, 0},
        {"nope", -3, 1.8f, 1.4f, 2.6f},
        {"suv", std::numeric_limits<float>::quiet_NaN(), 1.8f, 1.6f, 2.7f},
        {"city", 3.4f, 1.6f, 1.5f, 9.0f}, // wheelbase longer than the car
    };
    for (const auto& s : bad) {
        SCOPED_TRACE(s.style);
        CarGeometry g = BuildCarGeometry(s);
        checkPart(g.body, "body");
        checkPart(g.wheelRight, "wheel");
        Box b;
        for (auto p : g.body.positions)
            b.add(p);
        for (int w = 0; w < 4; ++w) {
            // Centre distance plus radius is how far the tyre reaches from the middle. A NaN
            // centre fails as well, since comparisons with NaN are false.
            EXPECT_LT(std::abs(g.wheelCentres[w].z) + g.wheelRadius, b.hi.z + 1e-3f)
                << "wheel inside the body length";
        }
    }
}

} // namespace

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "game/core/CarScripObj.h"

namespace {

class CarPrefabTest : public ::testing::Test {
  protected:
    void SetUp() override { eng::Runtime::reset(); }
    void TearDown() override { eng::Runtime::reset(); }
    // Only index and style vary between entries; the wheelbase of 2.6 is what the wheel positions
    // of 1.3 below come from.
    static CarScripObj entry(int index, const std::string& style) {
        CarScripObj c;
        c.carIndex = index;
        c.carName = "Prova";
        c.style = style;
        c.length = 4.4f;
        c.width = 1.8f;
        c.height = 1.45f;
        c.wheelbase = 2.6f;
        return c;
    }
};

TEST_F(CarPrefabTest, TreeWheelsAndRecolouringOnlyTheBody) {
    eng::Prefab prefab = CarPrefab(entry(7, "coupe"));
    eng::GameObject* a = eng::instantiate(prefab);
    eng::GameObject* b = eng::instantiate(prefab);
    ASSERT_TRUE(a && b);

    const auto& kids = a->transform().children();
    ASSERT_FALSE(kids.empty());
    EXPECT_EQ(kids.back()->gameObject()->name(), "Body") << "the exposer recolours the last child";
    for (const char* name : {"HeadLights", "BrakeLights", "Glass"}) {
        bool found = false;
        for (auto* k : kids)
            found |= k->gameObject()->name() == name;
        EXPECT_TRUE(found) << name;
    }

    auto wheels = CarWheels(a);
    ASSERT_EQ(wheels.size(), 4u);
    const char* names[] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(wheels[i]->name(), names[i]);
        glm::vec3 p = wheels[i]->transform().localPosition();
        EXPECT_NEAR(p.z, (i < 2 ? 1.3f : -1.3f), 1e-4f);
        EXPECT_EQ(p.x > 0, i % 2 == 1);
        auto* r = wheels[i]->getComponent<eng::MeshRenderer>();
        ASSERT_TRUE(r && r->mesh);
        // The wheel's height plus the lowest point of its mesh, which is negative, must cancel to
        // ground level.
        EXPECT_NEAR(p.y + r->mesh->boundsMin().y, 0.0f, 0.01f) << "tyre touches the ground";
    }

    // Colours of every part before recolouring car a.
    auto colours = [](eng::GameObject* car) {
        std::vector<glm::vec4> out;
        // The colours are compared by position in the list, so this relies on the walk visiting
        // the parts in the same order each time.
        for (auto* r : car->getComponentsInChildren<eng::MeshRenderer>())
            out.push_back(r->material()->color);
        return out;
    };
    auto beforeA = colours(a), beforeB = colours(b);
    SetCarColor(a, {12, 0, 255, 255});
    auto afterA = colours(a);
    auto* body = kids.back()->gameObject()->getComponent<eng::MeshRenderer>();
    EXPECT_NEAR(body->material()->color.r, 12.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(body->material()->color.b, 1.0f, 1e-5f);
    ASSERT_EQ(afterA.size(), beforeA.size());
    // Each comparison adds 0 or 1, so the sum is the number of parts whose colour changed.
    int changed = 0;
    for (size_t i = 0; i < afterA.size(); ++i)
        changed += afterA[i] != beforeA[i];
    EXPECT_EQ(changed, 1) << "only the body";
    EXPECT_EQ(colours(b), beforeB) << "the other instance keeps its colour";

    // Same model: same meshes, separate body materials.
    auto* bodyB = b->transform().children().back()->gameObject()->getComponent<eng::MeshRenderer>();
    EXPECT_EQ(body->mesh, bodyB->mesh);
    // A shared body material would make SetCarColor on one car repaint the other.
    EXPECT_NE(body->materials[0], bodyB->materials[0]);
    // A prefab made afresh from an equal entry must hand out the very same mesh, not an equal
    // copy.
    EXPECT_EQ(CarPrefab(entry(7, "coupe"))
                  .build()
                  ->transform()
                  .children()
                  .back()
                  ->gameObject()
                  ->getComponent<eng::MeshRenderer>()
                  ->mesh,
              body->mesh);
}

} // namespace
