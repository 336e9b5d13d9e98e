/*
 * Turns its object by frame time, so speed ignores frame rate.
 */
#include "game/scenes/TestSpinner.h"

#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"

void TestSpinner::update() { transform().rotate(glm::vec3(0, 1, 0), degreesPerSecond * eng::Time::deltaTime(), false); }
