#pragma once
// Dents a car where it hits something, and plays the crash sound. The dented
// meshes are the car's own copies, so other cars of the same model stay whole.
#include "engine/audio/AudioSource.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"

#include <glm/glm.hpp>

#include <vector>

class VehicleDamage : public eng::Component {
  public:
    bool damageCar = false;
    float maxMoveDelta = 1.0f;
    float maxCollisionStrength = 50;
    float YforceDamp = 0.1f;
    float demolutionRange = 0.5f;
    float impactDirManipulator = 0;
    /// The meshes to dent; empty means every renderer on the car and below.
    std::vector<eng::Ref<eng::MeshRenderer>> optionalMeshList;
    eng::Ref<eng::AudioSource> crashSound;
    glm::vec3 colPointToMe{0.0f};
    float colStrength = 0;

    void start() override;
    void onCollisionEnter(const eng::Collision& collision) override;

    /// Dents around `originPos` (world) with `force` clamped to 0..1.
    void OnMeshForce(glm::vec3 originPos, float force);
    void OnMeshForce(glm::vec4 originPosAndForce) {
        OnMeshForce(glm::vec3(originPosAndForce), originPosAndForce.w);
    }

    const std::vector<eng::Ref<eng::MeshRenderer>>& meshes() const { return meshfilters_; }

  private:
    std::vector<eng::Ref<eng::MeshRenderer>> meshfilters_;
    float sqrDemRange_ = 0.25f;
};
