#pragma once
// Removes its object a fixed time after the scene starts (a hint that fades from the intro).
#include "engine/scene/Component.h"

class DestoryCanvas : public eng::Component {
  public:
    /// Seconds from the start to the removal.
    float lifetime = 10.0f;

    void start() override;
};
