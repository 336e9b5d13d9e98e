#pragma once
// A light source. Directional lights shine along the object's forward (+z) axis.
#include "engine/scene/Component.h"

#include <glm/glm.hpp>
#include <vector>

namespace eng {

enum class LightType { Directional, Point };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
  public:
    Light();
    ~Light() override;

    LightType type = LightType::Directional;
    glm::vec3 color{1.0f, 0.96f, 0.88f};
    float intensity = 1.0f;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.85f; ///< 1 = shadowed areas get no sun at all
    float range = 10.0f;          ///< point lights: metres to zero

    /// Every existing light, enabled or not.
    static const std::vector<Light*>& all();

  private:
    size_t registryIndex_ = 0;
};

} // namespace eng
