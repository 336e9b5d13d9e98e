#pragma once
// How a surface is shaded. Shared by pointer: objects can share one or own a copy.
#include "engine/render/Texture.h"

#include <glm/glm.hpp>
#include <memory>

namespace eng {

enum class MaterialKind {
    Lit,         ///< sun + ambient + sky light, specular, shadows, fog
    Unlit,       ///< colour (and texture) as is, fog still applies
    Transparent, ///< lit, blended by alpha, drawn back to front after opaque surfaces
    Emissive,    ///< lit plus `emission` added on top (lamps, screens)
};

struct Material {
    MaterialKind kind = MaterialKind::Lit;
    glm::vec4 color{1.0f};            ///< base colour, linear 0..1 in sRGB terms, alpha for Transparent
    std::shared_ptr<Texture> texture; ///< multiplied with `color`; null = none
    glm::vec3 emission{0.0f};
    float smoothness = 0.3f; ///< 0 = matte, 1 = mirror-like highlight
    float metallic = 0.0f;   ///< tints the highlight with the base colour
    /// Glossy surfaces inside a reflection probe's box mirror its cube map (car paint).
    bool reflectsEnvironment = false;
    glm::vec2 textureScale{1.0f};
    glm::vec2 textureOffset{0.0f};

    static std::shared_ptr<Material> lit(glm::vec4 color, float smoothness = 0.3f) {
        auto m = std::make_shared<Material>();
        m->color = color;
        m->smoothness = smoothness;
        return m;
    }
    static std::shared_ptr<Material> unlit(glm::vec4 color) {
        auto m = lit(color);
        m->kind = MaterialKind::Unlit;
        return m;
    }
    /// A copy this object can change without touching the others.
    std::shared_ptr<Material> clone() const { return std::make_shared<Material>(*this); }
};

} // namespace eng
