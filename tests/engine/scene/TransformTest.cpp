/*
 * Checks the transform hierarchy: conversion between world and local poses, reparenting, Euler
 * angles, child order and looking at a point. World values are derived from the parent chain, so
 * tests set a pose on one object and read the result on another. Forward is +z and up is +y. Most
 * poses are compared with a small tolerance, as rotations leave rounding errors in floats.
 */
#include "Fixture.h"

#include <glm/gtc/epsilon.hpp>

using namespace eng;

static void expectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The child's local (0, 0, 1) is scaled to (0, 0, 2), turned by 90 degrees about y to (2, 0, 0)
// and moved by the parent's 10 to (12, 0, 0).
TEST_F(SceneTest, WorldPoseThroughParentAndReparentKeepsIt) {
    GameObject* p = GameObject::create("p");
    p->transform().setPosition({10, 0, 0});
    p->transform().setEulerAngles({0, 90, 0});
    p->transform().setLocalScale({2, 2, 2});
    GameObject* c = GameObject::create("c", &p->transform());
    c->transform().setLocalPosition({0, 0, 1});
    expectNear(c->transform().position(), {12, 0, 0}); // +z turned to +x, scaled by 2
    expectNear(c->transform().forward(), {1, 0, 0});

    GameObject* q = GameObject::create("q");
    q->transform().setPosition({0, 5, 0});
    // Keeping the world pose is the default, so the local values are recomputed: under the
    // unrotated, unscaled q at (0, 5, 0) the local position becomes (12, -5, 0).
    c->transform().setParent(&q->transform());
    expectNear(c->transform().position(), {12, 0, 0});
    expectNear(c->transform().forward(), {1, 0, 0});
    expectNear(c->transform().lossyScale(), {2, 2, 2});
    // With false the local values stay and the world pose changes instead, so the numbers from
    // under q carry over.
    c->transform().setParent(&p->transform(), false);
    expectNear(c->transform().localPosition(), {12, -5, 0});
}

// Setting both at once must land exactly where setting one after the other does, and
// still tell the children they moved.
TEST_F(SceneTest, PositionAndRotationTogetherMatchOneAfterTheOther) {
    GameObject* p = GameObject::create("p");
    // A moved, turned and unevenly scaled parent makes the world-to-local conversion matter; with
    // a plain parent a wrong order of operations could pass.
    p->transform().setPosition({10, 1, -2});
    p->transform().setEulerAngles({10, 70, -5});
    p->transform().setLocalScale({2, 1, 0.5f});
    GameObject* a = GameObject::create("a", &p->transform());
    GameObject* b = GameObject::create("b", &p->transform());
    GameObject* child = GameObject::create("wheel", &a->transform());
    const glm::vec3 pos(3, -1, 4);
    const glm::quat rot = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    const unsigned before = child->transform().version();
    a->transform().setPositionAndRotation(pos, rot);
    b->transform().setPosition(pos);
    b->transform().setRotation(rot);
    // Compared exactly, not with a tolerance: both siblings have the same parent and inputs, so
    // the combined setter must reach identical floats.
    EXPECT_EQ(a->transform().localPosition(), b->transform().localPosition());
    EXPECT_EQ(a->transform().localRotation(), b->transform().localRotation());
    EXPECT_NE(child->transform().version(), before);
    // The wheel has no local offset, so its world position must equal that of its parent.
    expectNear(child->transform().position(), pos);
}

TEST_F(SceneTest, EulerOrderAndReadBack) {
    GameObject* g = GameObject::create();
    g->transform().setEulerAngles({90, 0, 0});
    // A positive pitch tips forward downwards.
    expectNear(g->transform().forward(), {0, -1, 0});
    g->transform().setEulerAngles({-10, 30, 5});
    // Angles read back are brought into the range from 0, so -10 returns as 350.
    expectNear(g->transform().eulerAngles(), {350, 30, 5});
}

TEST_F(SceneTest, ChildrenKeepOrder) {
    GameObject* p = GameObject::create("p");
    GameObject* a = GameObject::create("a", &p->transform());
    GameObject* b = GameObject::create("b", &p->transform());
    GameObject* c = GameObject::create("c", &p->transform());
    EXPECT_EQ(p->transform().getChild(1), &b->transform());
    // Moving c to the front shifts the others to c, a, b, which puts a at index 1.
    c->transform().setSiblingIndex(0);
    EXPECT_EQ(p->transform().getChild(0), &c->transform());
    EXPECT_EQ(a->transform().siblingIndex(), 1);
    destroy(b);
    frames(1);
    EXPECT_EQ(p->transform().childCount(), 2);
}

TEST_F(SceneTest, LookAtPointsForward) {
    GameObject* g = GameObject::create();
    g->transform().setPosition({1, 1, 1});
    g->transform().lookAt({1, 1, 5});
    expectNear(g->transform().forward(), {0, 0, 1});
    // The target minus the position is (-4, 0, 0), so forward is -x; up must stay +y, meaning the
    // turn adds no roll.
    g->transform().lookAt({-3, 1, 1});
    expectNear(g->transform().forward(), {-1, 0, 0});
    expectNear(g->transform().up(), {0, 1, 0});
}
