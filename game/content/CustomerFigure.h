#pragma once
// A customer's figure: the player's low-poly person in other colours and sizes, so a
// bus-load of customers looks like different people. The walk cycle follows the
// animation parameter "IsWalking" that the customer's logic drives.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <glm/glm.hpp>

#include <vector>

namespace eng {
class Animator;
class GameObject;
class MeshRenderer;
} // namespace eng

class CustomerFigure : public eng::Component {
  public:
    struct Look {
        glm::vec3 skin, hair, top, trousers, shoes;
        float height = 1.0f; ///< scale of the whole figure
    };
    /// The looks of the customer templates, each clearly different from the others.
    static const std::vector<Look>& Looks();

    /// Builds the figure under `parent`, feet at its origin, facing +z.
    static CustomerFigure* Build(eng::GameObject* parent, const Look& look);

    eng::Ref<eng::Animator> animator;
    /// The renderers of the top (shirt and sleeves), which share one material.
    std::vector<eng::Ref<eng::MeshRenderer>> topRenderers;
    /// Walking pace the stride is drawn for, metres per second.
    float walkSpeed = 1.4f;

    void update() override;
};
