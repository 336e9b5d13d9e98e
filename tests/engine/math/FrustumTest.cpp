/*
 * Checks the view frustum used to cull boxes, and the axis-aligned boxes themselves. The frustum
 * is built from projection × view, so its planes lie in world space and boxes are tested there
 * directly. A box is stored as a centre and half-sizes, and it counts its surface as part of
 * itself. The last test carries a box through a matrix and expects an upright box around the
 * result.
 */
#include "engine/math/Frustum.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace eng::math;

namespace {

// Camera at the origin looking down +z (the game's forward), 60 degree vertical view, 0.3..100.
Frustum cameraFrustum() {
    const glm::mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 100.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));
    return Frustum::fromMatrix(proj * view);
}

} // namespace

TEST(Frustum, CullsBoxesOutsideAndKeepsThoseInside) {
    const Frustum f = cameraFrustum();
    // Boxes are centre and half-size. At z = 10 the view reaches 5.8 up and 10.3 sideways, so the
    // box poking in, from x = 8.5 to 11.5, crosses the side plane. The one around the camera has
    // its centre in front of no near plane, yet overlaps the view.
    struct Case {
        const char* what;
        Bounds box;
        bool visible;
    } cases[] = {
        {"in front", {{0, 0, 10}, {1, 1, 1}}, true},
        {"behind the camera", {{0, 0, -10}, {1, 1, 1}}, false},
        {"beyond the far plane", {{0, 0, 150}, {1, 1, 1}}, false},
        {"straddling the far plane", {{0, 0, 100.5f}, {1, 1, 1}}, true},
        {"far to the side", {{50, 0, 10}, {1, 1, 1}}, false},
        {"above the view", {{0, 30, 10}, {1, 1, 1}}, false},
        {"poking in from the side", {{10, 0, 10}, {1.5f, 1, 1}}, true},
        {"around the camera", {{0, 0, 0}, {5, 5, 5}}, true},
        {"between camera and near plane", {{0, 0, 0.1f}, {0.05f, 0.05f, 0.05f}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.intersects(c.box), c.visible) << c.what;
    EXPECT_TRUE(f.contains({0, 0, 50}));
    EXPECT_FALSE(f.contains({0, 0, -1}));
}

TEST(Frustum, PlanesAreNormalizedAndFaceInward) {
    const Frustum f = cameraFrustum();
    for (const Plane& p : f.planes) {
        // Unit normals make signedDistance a real distance, and a point inside the view is on the
        // positive side of all planes.
        EXPECT_NEAR(glm::length(p.normal), 1.0f, 1e-5f);
        EXPECT_GT(p.signedDistance({0, 0, 10}), 0.0f);
    }
    // The order of the planes is fixed: index 4 is near and 5 is far.
    EXPECT_NEAR(f.planes[4].signedDistance({0, 0, 0.3f}), 0.0f, 1e-3f); // near
    EXPECT_NEAR(f.planes[5].signedDistance({0, 0, 100}), 0.0f, 1e-2f);  // far
}

TEST(Bounds, EncapsulateContainsIntersects) {
    Bounds b = Bounds::fromCenterSize({0, 0, 0}, {2, 2, 2});
    // Only the side that has to move does: x now runs from -1 to 3, which shifts the centre to 1.
    b.encapsulate(glm::vec3(3, 0, 0));
    EXPECT_EQ(b.min(), glm::vec3(-1, -1, -1));
    EXPECT_EQ(b.max(), glm::vec3(3, 1, 1));
    EXPECT_EQ(b.center, glm::vec3(1, 0, 0));
    b.encapsulate(Bounds::fromMinMax({0, -4, 0}, {1, 0, 1}));
    EXPECT_EQ(b.min().y, -4.0f);

    EXPECT_TRUE(b.contains({3, 1, 1})); // on the surface
    EXPECT_FALSE(b.contains({3.01f, 0, 0}));
    EXPECT_TRUE(b.intersects(Bounds::fromMinMax({3, 0, 0}, {4, 1, 1}))); // touching
    EXPECT_FALSE(b.intersects(Bounds::fromMinMax({3.1f, 0, 0}, {4, 1, 1})));
    // Each coordinate is limited to the box on its own: 10 becomes 3, and the zeros are already
    // inside.
    EXPECT_EQ(b.closestPoint({10, 0, 0}), glm::vec3(3, 0, 0));
}

TEST(Bounds, TransformedBoxEnclosesTheRotatedCorners) {
    const Bounds local = Bounds::fromCenterSize({0, 0, 0}, {2, 2, 4});
    // Translating first in code means the box is turned about its own centre and then moved. The
    // other order would swing the centre round to z = -10.
    glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(10, 0, 0));
    m = glm::rotate(m, glm::radians(90.0f), glm::vec3(0, 1, 0));
    const Bounds w = transformBounds(m, local);
    EXPECT_NEAR(w.center.x, 10, 1e-5f);
    EXPECT_NEAR(w.extents.x, 2, 1e-5f); // the long side now lies along x
    EXPECT_NEAR(w.extents.z, 1, 1e-5f);
}
