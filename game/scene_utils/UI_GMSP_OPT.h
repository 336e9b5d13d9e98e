#pragma once
// Shows a world-space panel only while its parent's renderer is on screen and the
// player is near (checked once a second), so far or hidden panels cost nothing.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace eng {
class GameObject;
class MeshRenderer;
} // namespace eng

class UI_GMSP_OPT : public eng::Component {
  public:
    eng::Ref<eng::MeshRenderer> parentRenderer;
    /// Metres, measured in the horizontal plane.
    float showDistance = 15.0f;

    void start() override;
    void OptimizeRendering();

  private:
    eng::Ref<eng::GameObject> cached_;
};
