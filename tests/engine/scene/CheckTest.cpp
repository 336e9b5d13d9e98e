// Caller errors that an assert would let through in the shipped build: each must
// log one error and leave the scene as it was, in every build type.
#include "Fixture.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Transform.h"

namespace {

// Collects the text of each Error-level message while a test runs, so a case can count what it
// logged; other levels are dropped.
class CallerErrors : public SceneTest {
  protected:
    std::vector<std::string> errors;
    void SetUp() override {
        SceneTest::SetUp();
        eng::setLogSink([this](eng::LogLevel level, std::string_view text) {
            if (level == eng::LogLevel::Error) errors.emplace_back(text);
        });
    }
    void TearDown() override {
        // The sink lambda holds this fixture's pointer, so it is taken out before the fixture goes
        // away, and the reset in the base tear-down no longer reaches it.
        eng::setLogSink(nullptr);
        SceneTest::TearDown();
    }
};

} // namespace

TEST_F(CallerErrors, AreLoggedAndChangeNothing) {
    auto* parent = eng::GameObject::create("parent");
    auto* child = eng::GameObject::create("child", &parent->transform());
    // Layer 5 lies inside the range, so clamping -1 to 0 or 32 to 31 would show up as a change.
    parent->setLayer(5);
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"layer below 0", [&] { parent->setLayer(-1); }},
        {"layer 32 (1u << 32 is undefined)", [&] { parent->setLayer(32); }},
        {"parent under its own child", [&] { parent->transform().setParent(&child->transform()); }},
        {"parent of itself", [&] { parent->transform().setParent(&parent->transform()); }},
        {"prefab without a factory", [&] { EXPECT_EQ(eng::instantiate(eng::Prefab{}, nullptr), nullptr); }},
    };
    // The cases share one parent and child, so the state checks after one case also prove the
    // starting state of the next. Clearing errors first makes the count belong to a single case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        c.act();
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(parent->layer(), 5);
        EXPECT_EQ(parent->transform().parent(), nullptr);
        EXPECT_EQ(child->transform().parent(), &parent->transform());
    }
    errors.clear();
    parent->setLayer(31);
    EXPECT_EQ(parent->layer(), 31) << "the last layer is valid";
    EXPECT_TRUE(errors.empty());
}
