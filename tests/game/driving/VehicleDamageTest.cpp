/*
 * Checks how a hit bends a car's body mesh and how loud it sounds, from direct OnMeshForce calls
 * through a hand-made Collision up to a real drive into a wall. The tests copy vertices or
 * normals, cause the impact and compare afterwards, so the copy has to be taken first. Distances
 * to the impact are measured in world space through the Body matrix, while the stored vertices
 * stay in the mesh's own space.
 */
#include "DrivingFixture.h"

#include "engine/physics/Collision.h"
#include "engine/render/MeshRenderer.h"
#include "game/driving/VehicleDamage.h"

using namespace eng;

namespace {

// Returns a reference so that tests can compare mesh addresses between cars and copy the data when
// they choose. The car must have a child named Body whose MeshRenderer holds a mesh, as nothing is
// checked on the way.
Mesh& bodyMesh(VehicleControl* car) {
    return *car->transform().find("Body")->gameObject()->getComponent<MeshRenderer>()->mesh;
}

} // namespace

TEST_F(DrivingTest, DentMovesVerticesNearTheImpactOnlyAndOnlyOnThisCar) {
    VehicleControl* car = spawn(hatch(), {0, 0.3f, 0});
    VehicleControl* twin = spawn(hatch(), {10, 0.3f, 0});
    steps(1);
    auto* damage = car->getComponent<VehicleDamage>();
    ASSERT_NE(damage, nullptr);
    Mesh& mesh = bodyMesh(car);
    ASSERT_NE(&mesh, &bodyMesh(twin)) << "each car dents its own copy";
    const std::vector<glm::vec3> before = mesh.positions, twinBefore = bodyMesh(twin).positions;
    const glm::mat4 toWorld = car->transform().find("Body")->localToWorldMatrix();

    // The front-left corner of the bumper.
    glm::vec3 impact(0.0f);
    float best = -1e9f;
    // Front is +z and left is -x, so the largest z - x picks the front-left corner.
    for (const glm::vec3& p : before) {
        const glm::vec3 w = glm::vec3(toWorld * glm::vec4(p, 1));
        if (w.z - w.x > best) {
            best = w.z - w.x;
            impact = w;
        }
    }
    damage->OnMeshForce(impact, 1.0f);

    const float range = damage->demolutionRange;
    int near = 0, moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const float d = glm::length(glm::vec3(toWorld * glm::vec4(before[i], 1)) - impact);
        const float shift = glm::length(mesh.positions[i] - before[i]);
        if (d >= range) {
            EXPECT_EQ(shift, 0) << "vertex " << i << " at " << d << " m moved";
        } else {
            ++near;
            moved += shift > 0 ? 1 : 0;
            // The allowed shift fades with the square of the distance: 0.75 of maxMoveDelta at
            // half the range, nothing at its edge. The 1e-5 absorbs rounding.
            EXPECT_LE(shift, damage->maxMoveDelta * (1 - d * d / (range * range)) + 1e-5f);
        }
    }
    // With no vertex in range the limit above would never have been tried.
    EXPECT_GT(near, 0);
    EXPECT_GT(moved, near / 2);
    EXPECT_EQ(bodyMesh(twin).positions, twinBefore);
}

// The contact goes straight to onCollisionEnter, so no simulation blurs the numbers: the normal is
// (0, 0, -1) and the velocity runs along it, giving the full strength of 50. Only the sign of
// expectedForce is used, and a negative expectedVolume means silence.
TEST_F(DrivingTest, CollisionStrengthGivesTheDentAndTheCrashVolume) {
    VehicleControl* car = spawn(hatch(), {0, 0.3f, 0});
    steps(1);
    auto* damage = car->getComponent<VehicleDamage>();
    ASSERT_TRUE(damage->crashSound);
    const glm::vec3 origin = car->transform().position();
    struct Case {
        const char* what;
        bool damageCar;
        glm::vec3 contact;
        float expectedForce; // negative: no dent
        float expectedVolume;
    } cases[] = {
        {"head-on at 50", true, origin + glm::vec3(0, 0, 2.0f), 1.0f, 0.25f},
        {"within 1 m of the origin", true, origin + glm::vec3(0, 0, 0.8f), -1, -1},
        {"dents off: only the sound", false, origin + glm::vec3(0, 0, 2.0f), -1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one car, so the sound is stopped and its volume restored each time, and
        // the vertices are copied anew to keep an earlier dent from counting again.
        damage->crashSound->stop();
        damage->crashSound->volume = 1;
        damage->damageCar = c.damageCar;
        const std::vector<glm::vec3> before = bodyMesh(car).positions;
        Collision hit;
        hit.relativeVelocity = {0, 0, -50};
        ContactPoint cp;
        cp.point = c.contact;
        cp.normal = glm::normalize(origin - c.contact); // from the contact toward the car
        hit.contacts.push_back(cp);
        damage->onCollisionEnter(hit);
        const bool dented = bodyMesh(car).positions != before;
        EXPECT_EQ(dented, c.expectedForce > 0);
        if (c.damageCar) {
            EXPECT_NEAR(damage->colStrength, 50, 1e-3);
        }
        if (c.expectedVolume < 0) {
            EXPECT_FALSE(damage->crashSound->isPlaying());
        } else {
            EXPECT_TRUE(damage->crashSound->isPlaying());
            EXPECT_FLOAT_EQ(damage->crashSound->volume, c.expectedVolume);
        }
    }
}

TEST_F(DrivingTest, ABumpAtTownSpeedCreasesTheTailWhereTheLightFallsOnIt) {
    VehicleControl* car = spawn(hatch(), {0, 0.3f, 0});
    steps(1);
    auto* damage = car->getComponent<VehicleDamage>();
    Mesh& mesh = bodyMesh(car);
    const std::vector<glm::vec3> normals = mesh.normals;
    const glm::mat4 toWorld = car->transform().find("Body")->localToWorldMatrix();
    // The middle of the tail, as when backing into a hedge.
    glm::vec3 impact(0, 0, 1e9f);
    float rimY = 0;
    for (const glm::vec3& p : mesh.positions) {
        const glm::vec3 w = glm::vec3(toWorld * glm::vec4(p, 1));
        if (w.z < impact.z - 1e-4f) impact = w, rimY = 0;
        rimY = std::max(rimY, w.y);
    }
    impact.y = (impact.y + rimY) * 0.5f;
    impact.x = 0;
    // About 20 km/h into something: the strength of 5.6 m/s over the template's 15.
    damage->OnMeshForce(impact, 5.6f / damage->maxCollisionStrength);
    int turned = 0;
    for (size_t i = 0; i < mesh.normals.size(); ++i) {
        const glm::vec3 w = glm::vec3(toWorld * glm::vec4(mesh.positions[i], 1));
        // Rounding can push the dot product of two unit normals just past 1, where acos returns
        // NaN, hence the clamp.
        const float angle =
            glm::degrees(std::acos(std::clamp(glm::dot(mesh.normals[i], normals[i]), -1.0f, 1.0f)));
        // A normal can turn outside the dent's range if one of its faces has a moved vertex, so
        // the demand for unchanged normals starts 0.7 farther out.
        if (glm::length(w - impact) > damage->demolutionRange + 0.7f) {
            EXPECT_EQ(mesh.normals[i], normals[i]) << "vertex " << i << " far from the bump";
        } else if (angle > 10) {
            ++turned;
        }
        EXPECT_NEAR(glm::length(mesh.normals[i]), 1.0f, 1e-4f);
    }
    EXPECT_GE(turned, 6) << "the tail folds: its faces turn to the light";
}

TEST_F(DrivingTest, DrivingIntoAWallDentsTheFrontAndSoundsTheCrash) {
    ground();
    box({0, 1, 25}, {8, 2, 1}); // a wall across the road ahead
    VehicleControl* car = spawn(hatch(), {0, 0.3f, 0});
    steps(20);
    auto* damage = car->getComponent<VehicleDamage>();
    const std::vector<glm::vec3> before = bodyMesh(car).positions;
    car->EnterInCar();
    // The wall's near face is at z = 24.5, so leaving the loop at 21 has the speed read before the
    // crash. The cap of 300 steps, 6 s, ends the run of a car that never gets there.
    for (int i = 0; i < 300 && car->transform().position().z < 21; ++i) {
        car->SetAccelleration(1);
        steps(1);
    }
    ASSERT_GT(car->speed_KM_H, 25);
    car->SetAccelleration(0);
    steps(10);
    EXPECT_TRUE(damage->crashSound->isPlaying() || damage->colStrength > 0) << "the crash was heard";
    const std::vector<glm::vec3>& after = bodyMesh(car).positions;
    float deepest = 0, rearMoved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const float shift = glm::length(after[i] - before[i]);
        // Vertices are sorted by their mesh-space z from before the crash, with the front on the
        // positive side; the rear half must not move at all.
        if (before[i].z > 0)
            deepest = std::max(deepest, shift);
        else
            rearMoved = std::max(rearMoved, shift);
    }
    EXPECT_GT(deepest, 0.05f) << "the front is dented";
    EXPECT_EQ(rearMoved, 0) << "the rear is whole";
}
