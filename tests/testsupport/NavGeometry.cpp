/*
 * Builds boxes as eight shared corners and twelve indexed triangles; a floor plate is a thin box.
 */
#include "tests/testsupport/NavGeometry.h"

#include <cstdint>

namespace testsupport {

eng::NavGeometry NavBox(glm::vec3 lo, glm::vec3 hi) {
    eng::NavGeometry g;
    // The bits of i choose the high side in x, y and z: corner 5 (binary 101) is hi.x, lo.y, hi.z.
    for (int i = 0; i < 8; ++i)
        g.vertices.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    // Quads wound counter-clockwise seen from outside in a y-up right-handed frame.
    const std::uint32_t quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (auto& q : quads)
        g.indices.insert(g.indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    return g;
}

eng::NavGeometry FloorPlate(glm::vec3 centre, float size) {
    const float h = size / 2;
    // The top face lies at centre.y and the thickness goes below it.
    return NavBox(centre + glm::vec3(-h, -0.2f, -h), centre + glm::vec3(h, 0, h));
}

} // namespace testsupport
