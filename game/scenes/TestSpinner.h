#pragma once
// Turns its object about the world's up axis; gives the test scene some motion.
#include "engine/scene/Component.h"

class TestSpinner : public eng::Component {
public:
    float degreesPerSecond = 45.0f;
    void update() override;
};
