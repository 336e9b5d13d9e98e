/*
 * Checks the geometry of the shipped town as plain data, without building a scene or a physics
 * world. Small helpers turn boxes into ground rectangles, test them against the roads and find the
 * walkable height under a point. The tests use these to check that buildings, props, spawn points,
 * bus line and traffic routes fit together, and that the triangles handed to navigation are wound
 * correctly. Distances are in metres, y is up, and ground rectangles span x and z.
 */
#include "game/content/TownLayout.h"

#include "tests/testsupport/ShippedTown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

const TownLayout& town() {
    return testsupport::ShippedTown();
}

// Ground footprint of a yawed box of full size `size` centred at `c`.
TownRect footprintOf(glm::vec3 c, glm::vec3 size, float yawDeg) {
    // Gives the axis-aligned bounds of the turned box. A size of 4 by 2 in x and z at yaw 90 gives
    // half extents 1 and 2, so the sides swap. At 45 degrees both are about 2.12, more than the
    // box really covers, so the road checks err on the strict side.
    const float r = glm::radians(yawDeg);
    const float hx = 0.5f * (std::abs(std::cos(r)) * size.x + std::abs(std::sin(r)) * size.z);
    const float hz = 0.5f * (std::abs(std::sin(r)) * size.x + std::abs(std::cos(r)) * size.z);
    return {c.x - hx, c.z - hz, c.x + hx, c.z + hz};
}

// Callers may pass a rectangle of zero size to ask about a single point.
bool onRoad(const TownRect& r) {
    for (const TownRect& road : town().roads)
        if (road.overlaps(r)) return true;
    return false;
}

// Height of the walkable surface under p, or NaN when none is there.
float walkHeightAt(glm::vec3 p) {
    const TownLayout& t = town();
    // NaN marks that nothing has been found yet, and it is also the answer when no triangle lies
    // under p. Any EXPECT_NEAR against it fails, so callers need no separate check.
    float best = NAN;
    for (size_t i = 0; i + 2 < t.walkIndices.size(); i += 3) {
        const glm::vec3 a = t.walkVertices[t.walkIndices[i]], b = t.walkVertices[t.walkIndices[i + 1]],
                        c = t.walkVertices[t.walkIndices[i + 2]];
        // Barycentric test in the ground plane.
        const glm::vec2 v0{b.x - a.x, b.z - a.z}, v1{c.x - a.x, c.z - a.z}, v2{p.x - a.x, p.z - a.z};
        const float den = v0.x * v1.y - v1.x * v0.y;
        // A triangle that is vertical or has no area covers nothing in the ground plane, and
        // dividing by den would blow up.
        if (std::abs(den) < 1e-9f) continue;
        // v and w are the weights of b and c. With a, b, c at (0,0), (4,0), (0,4) and p at (1,1),
        // den is 16 and both weights are 0.25, so p is inside.
        const float v = (v2.x * v1.y - v1.x * v2.y) / den, w = (v0.x * v2.y - v2.x * v0.y) / den;
        // The small slack keeps a point on the edge shared by two triangles from being missed by
        // both.
        if (v < -1e-4f || w < -1e-4f || v + w > 1 + 1e-4f) continue;
        const float y = a.y + v * (b.y - a.y) + w * (c.y - a.y);
        // Where surfaces lie above one another, the one nearest in height to p wins, not the
        // highest.
        if (std::isnan(best) || std::abs(y - p.y) < std::abs(best - p.y)) best = y;
    }
    return best;
}

TEST(TownLayoutTest, BusRoadRunsAlongMinusZPastTheStop) {
    const TownLayout& t = town();
    const TownPoint &start = t.point("bus.start"), &stop = t.point("bus.stop"), &end = t.point("bus.end");
    // One straight line: same x, z falling from start to stop to end.
    EXPECT_FLOAT_EQ(start.position.x, stop.position.x);
    EXPECT_FLOAT_EQ(end.position.x, stop.position.x);
    EXPECT_GT(start.position.z, stop.position.z);
    EXPECT_GT(stop.position.z, end.position.z);
    // The bus needs a long run-in: the zebra where it ignores obstacles is 170..175 m out.
    EXPECT_GT(start.position.z - stop.position.z, 175.0f + 20.0f);
    for (const TownPoint* p : {&start, &stop, &end})
        EXPECT_FLOAT_EQ(p->yaw, 180.0f) << p->name;
    // The whole line is on the main street's carriageway, in the lane right of travel (-x for -z).
    const auto mainStreet = std::find_if(t.roads.begin(), t.roads.end(), [&](const TownRect& r) {
        // A cross street may also contain the stop; requiring the longer side along z picks the
        // street the bus drives on.
        return r.contains(stop.position) && r.maxZ - r.minZ > r.maxX - r.minX;
    });
    // Must stop the test here, since the iterator is dereferenced just below.
    ASSERT_NE(mainStreet, t.roads.end()) << "the stop is not on a street along z";
    for (float z = end.position.z; z <= start.position.z; z += 5.0f)
        EXPECT_TRUE(mainStreet->contains({stop.position.x, 0, z})) << z;
    EXPECT_LT(stop.position.x, 0.0f);
    // Customers queue on the sidewalk beside the stop, in front of dealership 1.
    const TownPoint& marker = t.point("bus.stopMarker");
    EXPECT_LT(std::abs(marker.position.z - stop.position.z), 3.0f);
    // A square of 0.6 m around the marker, so a waiting customer has room clear of the road and
    // not just a point.
    EXPECT_FALSE(onRoad({marker.position.x - 0.3f, marker.position.z - 0.3f, marker.position.x + 0.3f,
                         marker.position.z + 0.3f}));
    EXPECT_NEAR(walkHeightAt(marker.position), marker.position.y, 0.01f);
    const TownDealership* d1 = t.dealership(1);
    ASSERT_NE(d1, nullptr);
    EXPECT_GE(stop.position.z, d1->footprint.minZ);
    EXPECT_LE(stop.position.z, d1->footprint.maxZ);
    // The zebra on the bus road sits where the bus looks for it.
    const float zebraZ = t.point("bus.crosswalk").position.z - stop.position.z;
    EXPECT_GT(zebraZ, 170.0f);
    EXPECT_LT(zebraZ, 175.0f);
    EXPECT_FALSE(std::isnan(walkHeightAt({0, 0, t.point("bus.crosswalk").position.z})))
        << "zebra not walkable";
}

TEST(TownLayoutTest, EveryDealershipHasItsPlacesInsideItsFootprint) {
    const TownLayout& t = town();
    ASSERT_GE(t.dealerships.size(), 3u);
    // The first two dealerships must have exactly these numbers of stands and the third at least
    // 5. Any later one is only required to have more than the one before.
    const int expectedMin[] = {1, 3, 5};
    for (size_t k = 0; k < t.dealerships.size(); ++k) {
        const TownDealership& d = t.dealerships[k];
        const std::string n = "dealer" + std::to_string(d.number);
        SCOPED_TRACE(n);
        EXPECT_EQ(d.number, static_cast<int>(k) + 1);
        if (k < 3) {
            EXPECT_GE(d.exposers, expectedMin[k]);
            if (k < 2) {
                EXPECT_EQ(d.exposers, expectedMin[k]);
            }
        }
        if (k > 0) {
            EXPECT_GT(d.exposers, t.dealerships[k - 1].exposers);
        }
        // Reports a missing or misplaced point without ending the test. The pointer comes back
        // even when the point lies outside, and is null when there is none, so callers test it
        // before use.
        auto inside = [&](const std::string& name) {
            const TownPoint* p = t.findPoint(name);
            EXPECT_NE(p, nullptr) << name;
            if (p) {
                EXPECT_TRUE(d.footprint.contains(p->position)) << name;
            }
            return p;
        };
        inside(n + ".door");
        const TownPoint* arrival = inside(n + ".arrival");
        const TownPoint* desk = inside(n + ".desk");
        const TownPoint* laptop = inside(n + ".laptop");
        inside(n + ".tv");
        if (desk && laptop) {
            EXPECT_LT(glm::distance(desk->position, laptop->position), 1.0f);
        }
        if (arrival) {
            EXPECT_NEAR(walkHeightAt(arrival->position), arrival->position.y, 0.01f);
        }
        int doors = 0;
        for (const TownDoor& door : t.doors)
            if (door.dealership == d.number) {
                ++doors;
                EXPECT_TRUE(d.footprint.contains(door.closedPos)) << door.name;
                EXPECT_GT(glm::distance(door.closedPos, door.openPos), 0.5f) << door.name;
            }
        EXPECT_GE(doors, 1);
        // Exactly `exposers` stands, inside with room for a turntable, not overlapping each other.
        std::vector<glm::vec3> stands;
        // Counts up until a name is missing, so numbering must have no gaps: with stands 0, 1 and
        // 3 only two are found, and the comparison with d.exposers fails.
        for (int i = 0;; ++i) {
            const TownPoint* e = t.findPoint(n + ".exposer" + std::to_string(i));
            if (!e) break;
            stands.push_back(e->position);
            const TownRect turntable{e->position.x - 2.4f, e->position.z - 2.4f, e->position.x + 2.4f,
                                     e->position.z + 2.4f};
            // Two opposite corners are enough, because both rectangles are aligned with the axes.
            EXPECT_TRUE(d.footprint.contains({turntable.minX, 0, turntable.minZ}) &&
                        d.footprint.contains({turntable.maxX, 0, turntable.maxZ}))
                << "exposer " << i;
            for (const std::string& child :
                 {".exposer" + std::to_string(i) + ".stand", ".tablet" + std::to_string(i)}) {
                const TownPoint* c = inside(n + child);
                // Only the stand is a place to walk to; the tablet just has to be within the
                // footprint.
                if (c && child.find("stand") != std::string::npos) {
                    EXPECT_NEAR(walkHeightAt(c->position), c->position.y, 0.01f) << child;
                }
            }
        }
        EXPECT_EQ(static_cast<int>(stands.size()), d.exposers);
        // Starting j after i compares each pair once. At 5 m between centres, two circles of 2.4 m
        // radius still leave 0.2 m between them.
        for (size_t i = 0; i < stands.size(); ++i)
            for (size_t j = i + 1; j < stands.size(); ++j)
                EXPECT_GE(glm::distance(stands[i], stands[j]), 5.0f) << i << " " << j;
    }
    // The buildings do not overlap each other.
    for (size_t i = 0; i < t.dealerships.size(); ++i)
        for (size_t j = i + 1; j < t.dealerships.size(); ++j)
            EXPECT_FALSE(t.dealerships[i].footprint.overlaps(t.dealerships[j].footprint));
}

TEST(TownLayoutTest, WalkableTrianglesWindCounterClockwiseFromAbove) {
    const TownLayout& t = town();
    ASSERT_FALSE(t.walkIndices.empty());
    ASSERT_EQ(t.walkIndices.size() % 3, 0u);
    for (size_t i = 0; i < t.walkIndices.size(); i += 3) {
        // Indices are checked before they are used to read vertices.
        for (size_t k = 0; k < 3; ++k)
            ASSERT_LT(t.walkIndices[i + k], t.walkVertices.size());
        const glm::vec3 a = t.walkVertices[t.walkIndices[i]], b = t.walkVertices[t.walkIndices[i + 1]],
                        c = t.walkVertices[t.walkIndices[i + 2]];
        // The normal points up when the corners run counter-clockwise seen from above: edges
        // (0,0,1) and (1,0,0) give (0,1,0). Its y over its length is the cosine of the slope, so
        // the 0.9 below allows about 26 degrees.
        const glm::vec3 n = glm::cross(b - a, c - a);
        EXPECT_GT(n.y, 0.0f) << "triangle " << i / 3;
        // Flat enough to walk on (well under the 45 degree slope limit).
        EXPECT_GT(n.y, 0.9f * glm::length(n)) << "triangle " << i / 3;
    }
}

TEST(TownLayoutTest, NoPropOrObstacleStandsOnACarriageway) {
    const TownLayout& t = town();
    int props = 0;
    for (const TownPiece& p : t.pieces) {
        // Only pieces marked as props are held to this; the road surface is among the things that
        // belong on a road.
        if (!p.prop) continue;
        ++props;
        EXPECT_FALSE(onRoad(footprintOf(p.center, p.size, p.yaw)))
            << "prop at " << p.center.x << ", " << p.center.z << " material " << int(p.material);
    }
    // Also keeps the loop above from passing merely because no piece was marked as a prop.
    EXPECT_GT(props, 100) << "the streets should have lamps, trees, benches and bins";
    for (const TownCollider& c : t.colliders) {
        // Colliders without this flag are skipped, as the ground is solid too and may lie on a
        // road.
        if (c.obstacle) {
            EXPECT_FALSE(onRoad(footprintOf(c.center, c.size, c.yaw)))
                << "obstacle at " << c.center.x << ", " << c.center.z;
        }
    }
}

TEST(TownLayoutTest, NamedPointsAreUniqueAndOffTheRoadWhereTheyShouldBe) {
    const TownLayout& t = town();
    // One set for points and doors together, so a door can't share a name with a point either.
    std::set<std::string> names;
    for (const TownPoint& p : t.points)
        EXPECT_TRUE(names.insert(p.name).second) << "duplicate " << p.name;
    for (const TownDoor& d : t.doors)
        EXPECT_TRUE(names.insert(d.name).second) << "duplicate " << d.name;
    for (const char* name :
         {"player.spawn", "testCar.spawn", "shop.carSpawn", "shop.screen", "bus.stopMarker"}) {
        const TownPoint* p = t.findPoint(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_FALSE(onRoad({p->position.x, p->position.z, p->position.x, p->position.z})) << name;
    }
    // The player starts on a walkable surface.
    const TownPoint& spawn = t.point("player.spawn");
    EXPECT_NEAR(walkHeightAt(spawn.position), spawn.position.y, 0.01f);
    // The personal-car shop has its row of stands on an open lot, clear of each other.
    for (int i = 0; i < TownLayout::kShopExposers; ++i) {
        // The pairwise check below looks up lower numbers only, which earlier rounds have already
        // shown to exist.
        const TownPoint* e = t.findPoint("shop.exposer" + std::to_string(i));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_NEAR(walkHeightAt(e->position), e->position.y, 0.01f) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_GE(glm::distance(e->position, t.point("shop.exposer" + std::to_string(j)).position), 5.0f);
    }
    // One past the last number must be missing, which makes the count exact.
    EXPECT_EQ(t.findPoint("shop.exposer" + std::to_string(TownLayout::kShopExposers)), nullptr);
}

TEST(TownLayoutTest, SolidGroundUnderTheSpawnPoints) {
    // What a ray down from a spawn point would hit first: the highest collider top below it.
    const TownLayout& t = town();
    for (const char* name :
         {"player.spawn", "testCar.spawn", "shop.carSpawn", "dealer1.arrival", "dealer3.arrival"}) {
        SCOPED_TRACE(name);
        const glm::vec3 p = t.point(name).position;
        // Stays at minus infinity when no collider lies below, so the check after the loop fails.
        float top = -INFINITY;
        for (const TownCollider& c : t.colliders) {
            const TownRect f = footprintOf(c.center, c.size, c.yaw);
            const float cTop = c.center.y + c.size.y * 0.5f;
            // The 1 cm slack accepts a floor level with the point despite rounding. For a point at
            // height 0.5, tops up to 0.51 are considered and the highest must be above 0.15.
            if (f.contains(p) && cTop <= p.y + 0.01f) top = std::max(top, cTop);
        }
        EXPECT_GT(top, p.y - 0.35f);
        // Nothing solid where the body goes.
        for (const TownCollider& c : t.colliders) {
            const TownRect f = footprintOf(c.center, c.size, c.yaw);
            const float bottom = c.center.y - c.size.y * 0.5f, cTop = c.center.y + c.size.y * 0.5f;
            // The body is taken to fill the height from 0.05 to 1.8 m above the point. The floor
            // underfoot ends below that span and a ceiling starts above it, so neither counts.
            EXPECT_FALSE(f.contains(p) && bottom < p.y + 1.8f && cTop > p.y + 0.05f)
                << "collider at " << c.center.x << ", " << c.center.z;
        }
    }
}

TEST(TownLayoutTest, TrafficRoutesLoopOnTheCarriageways) {
    const TownLayout& t = town();
    ASSERT_GE(t.routes.size(), 2u);
    for (const TownRoute& r : t.routes) {
        SCOPED_TRACE(r.name);
        ASSERT_GE(r.points.size(), 4u);
        for (size_t i = 0; i < r.points.size(); ++i) {
            // The modulo joins the last point back to the first, so the closing stretch is checked
            // as well.
            const glm::vec3 a = r.points[i], b = r.points[(i + 1) % r.points.size()];
            // The end of a stretch is left out because it is the start of the next one.
            for (float s : {0.0f, 0.25f, 0.5f, 0.75f}) {
                const glm::vec3 p = a + (b - a) * s;
                bool on = false;
                // Any road will do for each sample, so a route can turn from one carriageway onto
                // another.
                for (const TownRect& road : t.roads)
                    on = on || road.contains(p);
                EXPECT_TRUE(on) << p.x << ", " << p.z;
            }
        }
    }
}

TEST(TownLayoutTest, StaysWithinTheTriangleBudgetAndIsDeterministic) {
    const TownLayout& t = town();
    const int tris = t.triangleEstimate();
    EXPECT_LT(tris, TownLayout::kTriangleBudget);
    // Loads the file afresh, so two independent results are compared. Pieces are matched by index,
    // which means their order has to be stable too.
    const TownLayout again = TownLayout::load(testsupport::ShippedTownFile()).value;
    EXPECT_EQ(again.triangleEstimate(), tris);
    ASSERT_EQ(again.pieces.size(), t.pieces.size());
    for (size_t i = 0; i < t.pieces.size(); ++i)
        ASSERT_EQ(again.pieces[i].center, t.pieces[i].center) << i;
    RecordProperty("triangles", tris);
    std::printf("town: %d triangles, %zu pieces, %zu colliders, %zu walkable triangles\n", tris,
                t.pieces.size(), t.colliders.size(), t.walkIndices.size() / 3);
    // Every material has a colour that is not the missing-colour magenta.
    for (int m = 0; m < static_cast<int>(TownMaterial::Count); ++m)
        EXPECT_NE(t.colorOf(static_cast<TownMaterial>(m)), glm::vec4(1, 0, 1, 1)) << m;
}

} // namespace

namespace {

TEST(TownLayoutTest, NavTrianglesHoldTheFloorsAndOutwardObstacleBoxes) {
    const TownLayout& t = town();
    std::vector<glm::vec3> v;
    std::vector<std::uint32_t> idx;
    t.navTriangles(v, idx);
    // Strictly more indices than the floors alone, so some obstacle boxes must have been added.
    ASSERT_GT(idx.size(), t.walkIndices.size());
    // The floors come first, unchanged.
    for (size_t i = 0; i < t.walkIndices.size(); ++i)
        ASSERT_EQ(v[idx[i]], t.walkVertices[t.walkIndices[i]]);
    // Every obstacle triangle faces away from its box's centre (12 per box, 8 corners each).
    const size_t firstBox = t.walkVertices.size();
    for (size_t i = t.walkIndices.size(); i < idx.size(); i += 3) {
        const glm::vec3 a = v[idx[i]], b = v[idx[i + 1]], c = v[idx[i + 2]];
        const size_t box = (idx[i] - firstBox) / 8;
        glm::vec3 centre(0.0f);
        for (size_t k = 0; k < 8; ++k)
            centre += v[firstBox + box * 8 + k] / 8.0f;
        // The cross product is the triangle's normal and the second vector runs from the box's
        // centre to the triangle's middle. In a convex box the two agree in direction only if the
        // face is wound outward.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - centre), 0.0f)
            << "triangle " << i / 3;
    }
    // Props on the sidewalks are among the obstacles.
    bool lampFound = false;
    for (size_t i = firstBox; i < v.size(); i += 8) {
        // Corners 0 and 7 of a box are taken as opposite ones, and min and max put them in order.
        // A lamp post is recognised by shape alone: over 5.5 m tall and under 0.3 m wide in x.
        const glm::vec3 lo = glm::min(v[i], v[i + 7]), hi = glm::max(v[i], v[i + 7]);
        lampFound = lampFound || (hi.y - lo.y > 5.5f && hi.x - lo.x < 0.3f);
    }
    EXPECT_TRUE(lampFound) << "lamp posts should block walkers";
}

} // namespace
