// Invariants of the procedural meshes: indices in range, unit normals that agree
// with the winding (faces point outward), bounds that match the requested size.
#include "engine/render/Mesh.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// ASSERT_* in a void helper ends only the helper, so the calling test carries on after a failure
// here. The checks run in dependency order: array sizes and index range first, because the winding
// loop reads positions and normals through the indices.
void expectWellFormed(const eng::Mesh& m) {
    ASSERT_FALSE(m.positions.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_EQ(m.normals.size(), m.positions.size());
    if (!m.uvs.empty()) {
        EXPECT_EQ(m.uvs.size(), m.positions.size());
    }
    for (uint32_t i : m.indices)
        ASSERT_LT(i, m.positions.size());
    for (const glm::vec3& n : m.normals)
        ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
    int facingOut = 0, triangles = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                        c = m.positions[m.indices[i + 2]];
        const glm::vec3 face = glm::cross(b - a, c - a);
        // The cross product's length is twice the triangle's area. A triangle squeezed to nothing
        // has no facing, so it is left out of both counts.
        if (glm::length(face) < 1e-9f) continue;
        ++triangles;
        // The sum is left unnormalised because only the sign of the dot product below is used.
        const glm::vec3 n =
            m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
        if (glm::dot(face, n) > 0) ++facingOut;
    }
    // Without this, a mesh made only of degenerate triangles would pass the next check as 0 == 0.
    EXPECT_GT(triangles, 0);
    EXPECT_EQ(facingOut, triangles) << "every triangle winds counter-clockwise around its normal";
    for (const glm::vec3& p : m.positions) {
        // This only shows that the bounds contain the vertices. Bounds that are too large are
        // caught by callers that compare the extent with a known size.
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(p[k], m.boundsMin()[k] - 1e-5f);
            EXPECT_LE(p[k], m.boundsMax()[k] + 1e-5f);
        }
    }
}

TEST(Mesh, ProceduralShapesAreWellFormed) {
    struct Case {
        const char* name;
        std::shared_ptr<eng::Mesh> mesh;
        glm::vec3 size;
    };
    // The size column is the full extent on each axis, not the arguments: a radius of 0.5 and a
    // height of 2 give {1, 2, 1}, and a plane's second argument runs along z with no thickness in
    // y.
    const Case cases[] = {
        {"box", eng::Mesh::box({2, 3, 4}), {2, 3, 4}},
        {"plane", eng::Mesh::plane({6, 8}, 5), {6, 0, 8}},
        {"plane with a bad division count", eng::Mesh::plane({1, 1}, -3), {1, 0, 1}},
        {"cylinder", eng::Mesh::cylinder(0.5f, 2, 16), {1, 2, 1}},
        {"sphere", eng::Mesh::sphere(1.5f, 24, 12), {3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectWellFormed(*c.mesh);
        const glm::vec3 extent = c.mesh->boundsMax() - c.mesh->boundsMin();
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(extent[k], c.size[k], 1e-4f);
        // Min plus max is twice the centre, so a length of zero means the shape sits on the
        // origin.
        EXPECT_NEAR(glm::length(c.mesh->boundsMax() + c.mesh->boundsMin()), 0.0f, 1e-4f) << "centred";
    }
    // Six faces of two triangles make 12; a plane divided 4 by 4 has 16 cells, so 32.
    EXPECT_EQ(eng::Mesh::box()->triangleCount(), 12u);
    EXPECT_EQ(eng::Mesh::plane({1, 1}, 4)->triangleCount(), 32u);
}

TEST(Mesh, CombineBakesTransformsAndKeepsFacesOutward) {
    auto box = eng::Mesh::box();
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
    // One negative scale axis gives the matrix a negative determinant, which turns every triangle
    // inside out unless combine reverses its winding. expectWellFormed below would then find faces
    // against their normals.
    const glm::mat4 mirrored =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(-10, 0, 0)), glm::vec3(-1, 2, 1));
    auto merged = eng::Mesh::combine({{box, moved, glm::vec4(1, 0, 0, 1)}, {box, mirrored, glm::vec4(1)}});
    expectWellFormed(*merged);
    EXPECT_EQ(merged->positions.size(), 2 * box->positions.size());
    EXPECT_EQ(merged->subMeshCount(), 1u);
    // The mirrored unit box spans x -10.5 to -9.5 and y -1 to 1, the moved one reaches x 10.5.
    // These values are exact in float, so plain equality holds.
    EXPECT_EQ(merged->boundsMin(), glm::vec3(-10.5f, -1.0f, -0.5f));
    EXPECT_EQ(merged->boundsMax(), glm::vec3(10.5f, 1.0f, 0.5f));
    EXPECT_EQ(merged->colors.front(), glm::vec4(1, 0, 0, 1));

    // With merging off each part becomes its own sub-mesh, and the null part adds none: three
    // instances, two sub-meshes. A box has 36 indices, so the second starts at 36.
    auto split = eng::Mesh::combine({{box, moved}, {box, mirrored}, {nullptr, moved}}, false);
    ASSERT_EQ(split->subMeshCount(), 2u);
    EXPECT_EQ(split->subMesh(1).firstIndex, 36u);
    EXPECT_EQ(split->subMesh(1).indexCount, 36u);
}

TEST(Mesh, CombineGroupsNeighbouringPartsIntoCullRunsInTheirOrder) {
    auto box = eng::Mesh::box();
    // The scale is applied before the translation, so a part grows about its own centre: at(100,
    // {30, 1, 1}) spans x 85 to 115.
    auto at = [&](float x, glm::vec3 size = glm::vec3(1.0f)) {
        return eng::Mesh::Instance{box,
                                   glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(x, 0, 0)), size)};
    };
    // Two near ones, a far one, one wider than a run on its own, then one back beside the first.
    auto m = eng::Mesh::combine({at(0), at(8), at(50), at(100, {30, 1, 1}), at(1)}, true, 20.0f);
    ASSERT_EQ(m->cullRuns.size(), 4u);
    // Parts at 0 and 8 span 9 together, within the run size of 20; adding the one at 50 would make
    // 51, so a new run starts. The last part lies beside the first but cannot join it, since a run
    // is one contiguous index range.
    const std::vector<std::pair<float, float>> spans = {
        {-0.5f, 8.5f}, {49.5f, 50.5f}, {85.0f, 115.0f}, {0.5f, 1.5f}};
    uint32_t next = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(i);
        const eng::Mesh::CullRun& run = m->cullRuns[i];
        EXPECT_EQ(run.firstIndex, next) << "back to back, in the parts' order";
        next += run.indexCount;
        EXPECT_FLOAT_EQ(run.boundsMin.x, spans[i].first);
        EXPECT_FLOAT_EQ(run.boundsMax.x, spans[i].second);
        EXPECT_FLOAT_EQ(run.boundsMin.y, -0.5f);
    }
    EXPECT_EQ(next, m->indices.size());
    EXPECT_EQ(m->cullRuns[0].indexCount, 2 * box->indices.size());

    EXPECT_TRUE(eng::Mesh::combine({at(0), at(50)})->cullRuns.empty()) << "no run size: culled whole";
    EXPECT_TRUE(eng::Mesh::combine({at(0), at(5)}, true, 20.0f)->cullRuns.empty()) << "one run is the mesh";
    EXPECT_TRUE(eng::Mesh::combine({at(0), at(50)}, false, 20.0f)->cullRuns.empty())
        << "sub-meshes cull apart";
}

TEST(Mesh, VersionsDifferAcrossMeshesAndEdits) {
    // The backend caches by address and version; two meshes must never share one.
    auto a = eng::Mesh::box(), b = eng::Mesh::box();
    EXPECT_NE(a->version(), b->version());
    const uint64_t before = a->version();
    a->positions[0].x += 1;
    // The vertex is written straight into the public array; apply() is the step after which the
    // version must differ.
    a->apply();
    EXPECT_NE(a->version(), before);
}

TEST(Mesh, RecalculatedNormalsOfAPlanePointUp) {
    auto p = eng::Mesh::plane({4, 4}, 3);
    // Emptied so that the normals checked below can come only from the recalculation.
    p->normals.clear();
    p->indices.push_back(9999); // a stray index must not break the pass
    // Two more indices complete the stray triangle, keeping the index count a multiple of three.
    p->indices.push_back(0);
    p->indices.push_back(1);
    p->recalculateNormals();
    for (const glm::vec3& n : p->normals)
        EXPECT_NEAR(n.y, 1.0f, 1e-5f);
}

} // namespace
