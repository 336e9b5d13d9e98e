/*
 * Steps particle emitters by hand through simulate() and emit(), and checks how many particles
 * live, how they look at a given age and whether they follow their emitter. Each test sets the
 * emitter's public fields before stepping it. The runtime is reset around each test because
 * emitters are components of game objects created in it.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"

#include <gtest/gtest.h>

using namespace eng;

namespace {

class ParticleTest : public ::testing::Test {
  protected:
    void SetUp() override { Runtime::reset(); }
    void TearDown() override { Runtime::reset(); }
    ParticleSystem* emitter(glm::vec3 at = glm::vec3(0.0f)) {
        auto* go = GameObject::create("fx");
        go->transform().setPosition(at);
        return go->addComponent<ParticleSystem>();
    }
};

TEST_F(ParticleTest, EmitsAtTheRateAndDiesAtItsLifetime) {
    struct Case {
        float rate, lifetime, dt;
    } cases[] = {{10, 1.0f, 0.02f}, {50, 0.5f, 1.0f / 60}, {3, 4.0f, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        ParticleSystem* ps = emitter();
        ps->emissionRate = c.rate;
        ps->lifetime = c.lifetime;
        // Less than one lifetime: every particle born is still alive.
        const int frames = static_cast<int>(c.lifetime * 0.9f / c.dt);
        for (int i = 0; i < frames; ++i)
            ps->simulate(c.dt);
        // For the first case, about 45 steps of 0.02 s at 10 per second give 9 particles; the
        // tolerance allows one birth of rounding.
        EXPECT_NEAR(ps->particleCount(), c.rate * c.dt * static_cast<float>(frames), 1.01f);
        // Long after: births and deaths balance at rate × lifetime.
        for (int i = 0; i < frames * 4; ++i)
            ps->simulate(c.dt);
        EXPECT_NEAR(ps->particleCount(), c.rate * c.lifetime, c.rate * c.dt + 1.01f);
        for (const auto& p : ps->particles())
            EXPECT_LT(p.age, c.lifetime);
        // Stopped: the last ones die within one lifetime.
        ps->emitting = false;
        // The two steps add up to 1.01 lifetimes, so even a particle born in the last emitting
        // step has expired, while after the first half the younger ones remain.
        ps->simulate(c.lifetime * 0.5f);
        EXPECT_GT(ps->particleCount(), 0);
        ps->simulate(c.lifetime * 0.51f);
        EXPECT_EQ(ps->particleCount(), 0);
    }
}

TEST_F(ParticleTest, SizeAndColourFollowAgeAndWorldParticlesStayBehind) {
    ParticleSystem* ps = emitter({5, 0, 0});
    ps->emitting = false;
    ps->lifetime = 2;
    ps->startSpeed = 0;
    ps->startSize = 0.2f;
    ps->endSize = 1.2f;
    ps->startColor = {1, 1, 1, 1};
    ps->endColor = {0, 0, 0, 0};
    ps->emit(1);
    ps->simulate(0.5f);
    ASSERT_EQ(ps->particleCount(), 1);
    const auto& p = ps->particles()[0];
    // Age 0.5 of lifetime 2 is a quarter of the way: 0.2 + 0.25 * 1.0 = 0.45, and alpha falls from
    // 1 to 0.75.
    EXPECT_FLOAT_EQ(ps->sizeAt(p), 0.45f);
    EXPECT_FLOAT_EQ(ps->colorAt(p).a, 0.75f);
    ps->transform().setPosition({20, 0, 0});
    EXPECT_FLOAT_EQ(ps->worldPosition(p).x, 5) << "world space: left where it was born";
    ps->space = ParticleSpace::Local;
    // Starts over with a particle born in local space; p is not used past this point.
    ps->clear();
    ps->emit(1);
    ps->transform().setPosition({30, 0, 0});
    EXPECT_FLOAT_EQ(ps->worldPosition(ps->particles()[0]).x, 30) << "local space: moves with the emitter";
}

TEST_F(ParticleTest, NeverMoreThanTheCap) {
    ParticleSystem* ps = emitter();
    // 10000 per second over 0.02 s asks for 200 births, so the first step already exceeds the cap.
    ps->emissionRate = 10000;
    ps->maxParticles = 64;
    for (int i = 0; i < 10; ++i)
        ps->simulate(0.02f);
    EXPECT_EQ(ps->particleCount(), 64);
}

} // namespace
