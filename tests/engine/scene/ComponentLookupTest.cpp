// Lookups by type remember per concrete type whether it converts: the answer for
// one type must never leak to another, and interfaces beside Component still
// resolve to their own sub-object.
#include "Fixture.h"

using namespace eng;

namespace {
struct Speaker {
    virtual ~Speaker() = default;
    virtual int voice() const = 0;
};
struct Vehicle : Component {};
struct Car : Vehicle {};
// Speaker comes first, so its sub-object does not sit at the component's address.
struct Radio : Speaker, Component {
    int voice() const override { return 7; }
};
struct Loud : Car, Speaker {
    int voice() const override { return 9; }
};
struct Plain : Component {};
} // namespace

TEST_F(SceneTest, GetComponentFindsExactTypesBasesAndInterfaces) {
    struct Case {
        const char* what;
        GameObject* object;
        bool vehicle, car, speaker;
        int voice;
    };
    auto make = []<class T>(const char* name, T*) {
        GameObject* go = GameObject::create(name);
        go->addComponent<T>();
        return go;
    };
    const Case cases[] = {
        {"plain", make("plain", static_cast<Plain*>(nullptr)), false, false, false, 0},
        {"car", make("car", static_cast<Car*>(nullptr)), true, true, false, 0},
        {"radio", make("radio", static_cast<Radio*>(nullptr)), false, false, true, 7},
        {"loud", make("loud", static_cast<Loud*>(nullptr)), true, true, true, 9},
        {"vehicle", make("vehicle", static_cast<Vehicle*>(nullptr)), true, false, false, 0},
    };
    // Twice: the second pass is answered from what the first one learnt.
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " pass " + std::to_string(pass));
            EXPECT_EQ(c.object->getComponent<Vehicle>() != nullptr, c.vehicle);
            EXPECT_EQ(c.object->getComponent<Car>() != nullptr, c.car);
            Speaker* s = c.object->getComponent<Speaker>();
            ASSERT_EQ(s != nullptr, c.speaker);
            if (s) {
                EXPECT_EQ(s->voice(), c.voice);
            }
            Component* only = c.object->components().front().get();
            EXPECT_EQ(c.object->getComponent<Component>(), only);
            if (c.car) {
                EXPECT_EQ(static_cast<Component*>(c.object->getComponent<Car>()), only);
            }
        }
}

TEST_F(SceneTest, GetComponentsSkipsOnesBeingDestroyed) {
    GameObject* go = GameObject::create("mixed");
    go->addComponent<Plain>();
    Car* first = go->addComponent<Car>();
    Loud* second = go->addComponent<Loud>();
    EXPECT_EQ(go->getComponents<Vehicle>(), (std::vector<Vehicle*>{first, second}));
    destroy(first);
    EXPECT_EQ(go->getComponent<Car>(), second);
    EXPECT_EQ(go->getComponents<Speaker>().size(), 1u);
    frames(1);
    EXPECT_EQ(go->getComponents<Car>(), (std::vector<Car*>{second}));
}
