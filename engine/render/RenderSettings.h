#pragma once
// Scene-wide look: ambient light, sky gradient, fog and the sun. Scene builders set these.
#include "engine/render/Light.h"
#include "engine/scene/Object.h"

#include <glm/glm.hpp>

namespace eng {

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
    glm::vec3 ambientLight{0.20f, 0.22f, 0.26f}; ///< flat ambient added everywhere
    // Hemisphere sky light and the sky gradient drawn behind the scene.
    glm::vec3 skyTop{0.24f, 0.46f, 0.82f};
    glm::vec3 skyHorizon{0.72f, 0.83f, 0.93f};
    glm::vec3 skyGround{0.36f, 0.34f, 0.31f};
    float skyLightIntensity = 0.55f; ///< how much the sky colours light surfaces
    bool fog = true;
    FogMode fogMode = FogMode::Linear;
    glm::vec3 fogColor{0.72f, 0.83f, 0.93f};
    float fogDensity = 0.01f;
    float fogStart = 60.0f;
    float fogEnd = 400.0f;
    /// The light that casts the shadows; empty = the first enabled directional light.
    Ref<Light> sun;
    float shadowDistance = 60.0f; ///< metres in front of the camera covered by the shadow map

    static RenderSettings& get();
    /// Back to the defaults above (a new scene starts from these).
    static void reset();
    /// `sun` when set and enabled, else the first enabled directional light, else null.
    static Light* activeSun();
};

} // namespace eng
