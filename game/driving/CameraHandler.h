#pragma once
// A plain follow camera: closes in on target + offset at a bounded speed and
// looks at the target.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <glm/glm.hpp>

class CameraHandler : public eng::Component {
  public:
    eng::Ref<eng::GameObject> target;
    glm::vec3 offset{0.0f}; ///< world space, m

    void start() override;
    void update() override;

  private:
    eng::Ref<eng::GameObject> self_;
};
