#pragma once
// Triangle meshes held on the CPU; the GL backend uploads them when `version` moves.
// Front faces wind counter-clockwise around their outward normal (cross(b - a, c - a)).
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class Mesh {
  public:
    /// A range of `indices` drawn with one material (materials[i] for subMeshes[i]).
    struct SubMesh {
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
    };
    /// One mesh placed by a transform, for `combine`.
    struct Instance {
        std::shared_ptr<const Mesh> mesh;
        glm::mat4 transform{1.0f};
        glm::vec4 color{1.0f}; ///< multiplied into the vertex colours
    };

    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals; ///< empty, or one per position
    std::vector<glm::vec2> uvs;     ///< empty, or one per position
    std::vector<glm::vec4> colors;  ///< empty (white), or one per position
    std::vector<uint32_t> indices;  ///< triangles
    /// Empty means one sub-mesh covering every index.
    std::vector<SubMesh> subMeshes;
    /// Runs of a one-sub-mesh mesh's indices, back to back in order, each with its own
    /// bounds (mesh space): a renderer draws only the runs in view, in their order. Empty:
    /// the mesh is culled whole.
    struct CullRun {
        uint32_t firstIndex = 0, indexCount = 0;
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    };
    std::vector<CullRun> cullRuns;

    /// Call after editing the arrays: recomputes the bounds and bumps the version.
    void apply();
    /// Smooth normals from the triangles (area weighted).
    void recalculateNormals();

    glm::vec3 boundsMin() const { return boundsMin_; }
    glm::vec3 boundsMax() const { return boundsMax_; }
    /// Bumped by apply(); the backend re-uploads when it changes.
    uint64_t version() const { return version_; }
    size_t subMeshCount() const { return subMeshes.empty() ? 1 : subMeshes.size(); }
    SubMesh subMesh(size_t i) const;
    size_t triangleCount() const { return indices.size() / 3; }

    // Procedural shapes, centred on the origin, with normals and uvs.
    /// Box of the given full size.
    static std::shared_ptr<Mesh> box(glm::vec3 size = glm::vec3(1.0f));
    /// Horizontal plane (normal +y) of size x by z, split into `divisions` squares per side.
    static std::shared_ptr<Mesh> plane(glm::vec2 size = glm::vec2(10.0f), int divisions = 1);
    /// Upright cylinder with caps; height along y.
    static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 1.0f, int segments = 24);
    static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    /// Bakes instances into one mesh (static batching): one sub-mesh overall when
    /// `mergeSubMeshes`, else one per instance. Colours are baked into vertex colours.
    /// A `cullRunSize` above 0 (with `mergeSubMeshes`) also groups consecutive instances
    /// into `cullRuns` no wider than that, or as wide as one instance that is wider.
    static std::shared_ptr<Mesh> combine(const std::vector<Instance>& parts, bool mergeSubMeshes = true,
                                         float cullRunSize = 0.0f);

  private:
    glm::vec3 boundsMin_{0.0f};
    glm::vec3 boundsMax_{0.0f};
    uint64_t version_ = 0;
};

} // namespace eng
