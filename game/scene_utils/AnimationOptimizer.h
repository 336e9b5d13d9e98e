#pragma once
// Runs a figure's animation only while one of its renderers is seen by a camera.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace eng {
class Animator;
}

class AnimationOptimizer : public eng::Component {
  public:
    eng::Ref<eng::Animator> animator;

    void start() override;
    void onBecameVisible() override;
    void onBecameInvisible() override;
};
