#include "Fixture.h"

#include "engine/scene/Event.h"

using namespace eng;

namespace {
struct Listener {
    Event<>* ev = nullptr;
    int a = 0, b = 0;
    void OnA() { ++a; }
    void OnB() { ++b; }
    void RemoveSelf() {
        ++a;
        ev->remove(this, &Listener::RemoveSelf);
        ev->remove(this, &Listener::OnB); // a later handler, removed mid-raise
    }
};
} // namespace

TEST(Event, RemoveByOwnerAndMember) {
    Event<> ev;
    Listener x, y;
    ev.add(&x, &Listener::OnA);
    ev.add(&x, &Listener::OnB);
    ev.add(&y, &Listener::OnA);
    ev.remove(&x, &Listener::OnA); // only x's OnA goes
    ev.raise();
    EXPECT_EQ(x.a, 0);
    EXPECT_EQ(x.b, 1);
    EXPECT_EQ(y.a, 1);
    ev.remove(&x, &Listener::OnA); // removing what is not there is harmless
    ev.remove(&x, &Listener::OnB);
    ev.remove(&y, &Listener::OnA);
    EXPECT_FALSE(ev.hasHandlers());
}

TEST(Event, RemovalDuringRaiseIsSafeAndTakesEffectAtOnce) {
    Event<> ev;
    Listener x;
    x.ev = &ev;
    ev.add(&x, &Listener::RemoveSelf);
    ev.add(&x, &Listener::OnB);
    ev.raise();
    EXPECT_EQ(x.a, 1);
    EXPECT_EQ(x.b, 0);
    ev.raise();
    EXPECT_EQ(x.a, 1);
    EXPECT_FALSE(ev.hasHandlers());
}

TEST(Event, HandlerAddedDuringRaiseWaitsForNextRaise) {
    Event<int> ev;
    int total = 0;
    int owner = 0;
    ev.add(&owner, 1, [&](int v) {
        total += v;
        ev.add(&owner, 2, [&](int w) { total += 100 * w; });
    });
    ev.raise(1);
    EXPECT_EQ(total, 1);
    ev.remove(&owner, 1);
    ev.raise(1);
    EXPECT_EQ(total, 101);
}

namespace {
// A component that subscribes and "forgets" to remove itself in onDestroy.
struct Forgetful : eng::Component {
    int* calls = nullptr;
    void OnRaise() { ++*calls; }
};
} // namespace

class EventOwnerTest : public SceneTest {};

TEST_F(EventOwnerTest, HandlersOfADestroyedOwnerAreSkipped) {
    // Freed components must not be called (ASan reports a use-after-free otherwise),
    // whether they subscribed a member or a lambda; the others still run.
    Event<> ev;
    int calls = 0, kept = 0;
    auto* gone = GameObject::create("Gone")->addComponent<Forgetful>();
    auto* stays = GameObject::create("Stays")->addComponent<Forgetful>();
    gone->calls = &calls;
    stays->calls = &kept;
    ev.add(gone, &Forgetful::OnRaise);
    ev.add(gone, 7, [gone] { ++*gone->calls; });
    ev.add(stays, &Forgetful::OnRaise);
    ev.raise();
    EXPECT_EQ(calls, 2);

    eng::destroy(gone->gameObject());
    frames(1); // freed at the end of the frame
    ev.raise();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(kept, 2);

    eng::destroy(stays->gameObject());
    frames(1);
    EXPECT_FALSE(ev.hasHandlers());
    ev.raise();
    EXPECT_EQ(kept, 2);
}
