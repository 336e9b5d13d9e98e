// What a driven car shows and sounds like: lamps, the engine's three layers, wheel dust.
#include "DrivingFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Time.h"

using namespace eng;

namespace {

// True if at least one lamp of the group is active. The loop does not stop at the first lit lamp,
// so a missing one further on is still reported. An empty group reads as dark, which is why the
// lamp test first asserts that its groups have entries.
bool shown(const std::vector<Ref<GameObject>>& lamps) {
    bool any = false;
    for (const auto& l : lamps) {
        EXPECT_TRUE(l);
        any = any || (l && l->activeSelf());
    }
    return any;
}

// Wheels 0 and 1 are the front pair, 2 and 3 the rear, so rearOnly just starts the count at 2. A
// wheel without a particle object or ParticleSystem counts as not emitting.
int emittingWheels(VehicleControl* car, bool rearOnly = false) {
    int n = 0;
    for (size_t i = rearOnly ? 2 : 0; i < 4; ++i)
        if (car->Particle[i])
            if (auto* ps = car->Particle[i]->getComponent<ParticleSystem>(); ps && ps->emitting) ++n;
    return n;
}

} // namespace

TEST_F(DrivingTest, LampsFollowBrakeReverseBlinkerAndEngine) {
    ground();
    VehicleControl* car = spawn(hatch(), {0, 0.3f, 0});
    steps(20);
    const VehicleControl::CarLights& l = car->carLights;
    ASSERT_FALSE(l.brakeLights.empty());
    ASSERT_FALSE(l.reverseLights.empty());
    ASSERT_FALSE(l.headLights.empty());
    ASSERT_FALSE(l.blinkerLeft.empty());
    ASSERT_FALSE(l.blinkerRight.empty());
    EXPECT_FALSE(shown(l.headLights) || shown(l.brakeLights) || shown(l.reverseLights))
        << "a stopped car is dark";

    car->EnterInCar();
    steps(1);
    EXPECT_TRUE(shown(l.headLights));
    EXPECT_TRUE(shown(l.reverseLights)) << "an automatic starts in gear 0";
    EXPECT_FALSE(shown(l.brakeLights));
    car->SetAccelleration(1);
    steps(30);
    EXPECT_FALSE(shown(l.reverseLights)) << "in gear 1 once driven forward";
    // About one second has passed, short of the two that reverse needs, so -1 acts as the brake
    // here and lights the brake lamps.
    car->SetAccelleration(-1);
    steps(1);
    EXPECT_TRUE(shown(l.brakeLights));
    car->SetAccelleration(0);
    car->SetBrake(true);
    steps(1);
    EXPECT_TRUE(shown(l.brakeLights)) << "the hand-brake lights them too";
    car->SetBrake(false);
    steps(1);
    EXPECT_FALSE(shown(l.brakeLights));

    // The left blinker blinks; the right stays dark.
    car->SetBlinker(VehicleControl::Blinker::Left);
    int on = 0, off = 0;
    // Two seconds of blinking must show the left lamp both lit and dark for over 30 steps, 0.6 s,
    // each. A lamp that is stuck or barely flashes fails one of the two counts.
    for (int i = 0; i < 100; ++i) {
        steps(1);
        (shown(l.blinkerLeft) ? on : off)++;
        EXPECT_FALSE(shown(l.blinkerRight));
    }
    EXPECT_GT(on, 30);
    EXPECT_GT(off, 30);
    car->SetBlinker(VehicleControl::Blinker::Hazard);
    // Two dark lamps would compare equal as well, so the test waits for the lit phase and then
    // gives the lamps one more step to follow it.
    while (!car->BlinkPhaseOn())
        steps(1);
    steps(1);
    EXPECT_EQ(shown(l.blinkerLeft), shown(l.blinkerRight)) << "hazards blink together";

    car->ExitOfCar();
    steps(1);
    EXPECT_FALSE(shown(l.headLights) || shown(l.brakeLights) || shown(l.reverseLights));
}

// The layers are checked at rest, under full throttle and while coasting. Volumes are compared
// with a tolerance after a wait of one to two seconds, whereas the pitch of the high layer must
// equal Pitch on each step of the pull.
TEST_F(DrivingTest, EngineLayersMixByRevs) {
    ground();
    VehicleControl* car = spawn(hatch(), {0, 0.3f, -400});
    const VehicleControl::CarSounds& s = car->carSounds;
    steps(5);
    ASSERT_TRUE(s.IdleEngine && s.LowEngine && s.HighEngine);
    EXPECT_NE(s.IdleEngine->clip(), s.LowEngine->clip());
    EXPECT_NE(s.LowEngine->clip(), s.HighEngine->clip());
    car->EnterInCar();
    steps(100); // at rest: the idle layer, half the low one, no high one
    EXPECT_FLOAT_EQ(car->Pitch, 1);
    EXPECT_NEAR(s.IdleEngine->volume, 1, 0.01);
    EXPECT_NEAR(s.LowEngine->volume, 0.5, 0.01);
    EXPECT_NEAR(s.HighEngine->volume, 0, 0.01);

    // Pulling hard at high revs: the high layer takes over, pitched with the revs.
    float maxHigh = 0, idleAtHigh = 1;
    for (int i = 0; i < 300; ++i) {
        car->SetAccelleration(1);
        steps(1);
        // Both volumes are taken in the same step, the one where the high layer is loudest, to
        // show that idle gives way to it. If the high layer never sounded, idleAtHigh would stay
        // at 1 and fail.
        if (s.HighEngine->volume > maxHigh) {
            maxHigh = s.HighEngine->volume;
            idleAtHigh = s.IdleEngine->volume;
        }
        EXPECT_FLOAT_EQ(s.HighEngine->pitch(), car->Pitch);
        EXPECT_GE(s.IdleEngine->volume, 0);
        EXPECT_LE(s.IdleEngine->volume, 1);
    }
    EXPECT_GT(maxHigh, 0.9f);
    EXPECT_LT(idleAtHigh, 0.5f);
    EXPECT_GT(car->Pitch, 1.2f);
    EXPECT_FLOAT_EQ(s.IdleEngine->pitch(), 1) << "idle is never pitched";

    // Coasting: the low layer comes back, the high one fades.
    for (int i = 0; i < 60; ++i) {
        car->SetAccelleration(0);
        steps(1);
    }
    EXPECT_NEAR(s.LowEngine->volume, 0.5, 0.05);
    EXPECT_LT(s.HighEngine->volume, 0.05);
}

// Runs the same three-second drive on two grounds that differ in the tag. Without the street tag
// all four wheels must emit while rolling; with it none may until the hand-brake makes the rear
// pair skid.
TEST_F(DrivingTest, WheelsRaiseDustOffTheStreetAndSmokeOnItOnlyWhenSkidding) {
    // Untagged ground is dusty: just driving raises it.
    ground();
    VehicleControl* car = spawn(hatch(), {0, 0.3f, -400});
    steps(20);
    car->EnterInCar();
    for (int i = 0; i < 150; ++i) {
        car->SetAccelleration(1);
        steps(1);
    }
    ASSERT_GT(car->speed, 5);
    EXPECT_EQ(emittingWheels(car), 4);
    int puffs = 0;
    for (const auto& p : car->Particle)
        puffs += p ? p->getComponent<ParticleSystem>()->particleCount() : 0;
    // An emitting flag alone would not show that particles really appear, so the living ones are
    // counted over all wheels.
    EXPECT_GT(puffs, 10);

    // The street only smokes under a skid; the hand-brake skids the rear wheels alone.
    Runtime::reset();
    ground()->setTag(kStreetTag);
    // The reset ended the world that the first car lived in, so car has to point to a new one
    // before any further use.
    car = spawn(hatch(), {0, 0.3f, -400});
    steps(20);
    car->EnterInCar();
    for (int i = 0; i < 150; ++i) {
        car->SetAccelleration(1);
        steps(1);
    }
    EXPECT_EQ(emittingWheels(car), 0) << "rolling straight on the street";
    car->SetAccelleration(0);
    car->SetBrake(true);
    steps(3);
    EXPECT_EQ(emittingWheels(car), 2);
    // Two emitters in all and two at the rear together prove that the front wheels stay clear.
    EXPECT_EQ(emittingWheels(car, true), 2) << "the rear wheels";
    ASSERT_TRUE(car->ParticleAudioSource[2]);
    EXPECT_TRUE(car->ParticleAudioSource[2]->isPlaying());
    // The expected clip comes from entry 0 of hitGround, so this check depends on that entry being
    // the one for the street.
    EXPECT_EQ(car->ParticleAudioSource[2]->clip(), car->carSetting.hitGround[0].brakeSound);
}

TEST_F(DrivingTest, BoostLightsTheExhaustFlamesAndTheyDieWithIt) {
    ground();
    VehicleControl* car = spawn(hatch(), {0, 0.3f, -400});
    ASSERT_EQ(car->carParticles.shiftParticle.size(), 2u) << "two exhausts on the template";
    // Counts the living particles of both exhausts. Each call also checks their direction: a
    // negative dot product with the car's forward vector means that the particle is behind the
    // car's origin.
    const auto flames = [car] {
        int n = 0;
        for (const auto& go : car->carParticles.shiftParticle) {
            auto* ps = go ? go->getComponent<ParticleSystem>() : nullptr;
            EXPECT_NE(ps, nullptr);
            if (ps) {
                n += ps->particleCount();
                // Behind the car: the flames leave rearward, out of the tail.
                for (const auto& p : ps->particles())
                    EXPECT_LT(glm::dot(ps->worldPosition(p) - car->transform().position(),
                                       car->transform().forward()),
                              0.0f);
            }
        }
        return n;
    };
    steps(20);
    car->EnterInCar();
    // Runs up to 60, not just to the 50 that the boost needs, so that a small loss of speed does
    // not spoil the next phase. The cap is 400 steps, or 8 s.
    for (int i = 0; i < 400 && car->speed <= 60; ++i) {
        car->SetAccelleration(1);
        steps(1);
    }
    ASSERT_GT(car->speed, 50) << "fast enough to boost";
    EXPECT_EQ(flames(), 0) << "no flame without the boost";
    car->SetShift(true);
    for (int i = 0; i < 25; ++i) {
        car->SetAccelleration(1);
        steps(1);
    }
    EXPECT_GT(flames(), 4);
    car->SetShift(false);
    // The throttle stays down, so only the end of the boost can put the flames out. Two seconds
    // give the particles already in the air time to expire.
    for (int i = 0; i < 100; ++i) {
        car->SetAccelleration(1);
        steps(1);
    }
    EXPECT_EQ(flames(), 0) << "the flames go out with the boost";
}
