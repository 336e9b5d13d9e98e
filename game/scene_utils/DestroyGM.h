#pragma once
// Removes its object when the scene starts (helpers that only matter while building).
#include "engine/scene/Component.h"

class DestroyGM : public eng::Component {
  public:
    void start() override;
};
