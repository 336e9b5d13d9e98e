#pragma once
// A development control over the game's time scale: Page Up doubles it and
// Page Down halves it when `keysEnabled` is set.
#include "engine/scene/Component.h"

class SpeedUpGame : public eng::Component {
  public:
    bool keysEnabled = false;

    void update() override;

    void Faster();
    void Slower();
};
