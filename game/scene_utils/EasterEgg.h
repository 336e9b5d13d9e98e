#pragma once
// A rare surprise: its object stays in the scene only when a draw from
// 1 up to (not including) `enabledProbability` comes out 1.
#include "engine/scene/Component.h"

class EasterEgg : public eng::Component {
  public:
    /// 5 keeps the object in one start out of four; 1 or less always keeps it.
    int enabledProbability = 10;

    void start() override;
};
