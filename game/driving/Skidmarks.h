#pragma once
// The skid marks of one car: a ring of mark sections turned into one mesh of dark
// strips that fade with age. The car's controller puts a WheelSkidmarks on each of
// its wheels, which adds points while the wheel slides; so cars made at any time
// mark the road. The object stays at the world origin: strip points are world
// positions, and it goes when its car goes.
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class Skidmarks : public eng::Component {
  public:
    struct markSection {
        glm::vec3 pos{0.0f};
        glm::vec3 normal{0.0f};
        glm::vec4 tangent{0.0f};
        glm::vec3 posl{0.0f};
        glm::vec3 posr{0.0f};
        float intensity = 0;
        std::int32_t lastIndex = 0;
        float bornAt = 0; ///< game time the point was added
    };

    std::int32_t maxMarks = 1024;
    float markWidth = 0.275f;
    float groundOffset = 0.02f;
    float minDistance = 0.1f;
    std::int32_t indexShift = 0;
    /// Seconds a mark takes to fade out; 0 keeps marks until the ring overwrites them.
    float fadeTime = 30.0f;
    std::int32_t numMarks = 0;
    std::vector<markSection> skidmarks;
    bool updated = false;
    /// The car whose wheels mark; the marks are removed with it.
    eng::Ref<eng::GameObject> car;

    void awake() override;
    void start() override;
    void lateUpdate() override;

    /// Adds a point of a strip; returns its mark number, or -1 when nothing was added.
    std::int32_t AddSkidMark(glm::vec3 pos, glm::vec3 normal, float intensity, std::int32_t lastIndex);

    /// The strip mesh (rebuilt after a frame that added points).
    const std::shared_ptr<eng::Mesh>& mesh() const { return mesh_; }
    /// Quads in the mesh after the last rebuild.
    int quadCount() const { return static_cast<int>(mesh_ ? mesh_->positions.size() / 4 : 0); }
    /// Rebuilds the mesh from the ring now.
    void RebuildMesh();

  private:
    std::shared_ptr<eng::Mesh> mesh_;
    float nextFadeRebuild_ = 0;
    bool ownedByCar_ = false;
};
