/*
 * Draws once at start; with an enabledProbability of 2 the range holds only 1, so the object
 * stays.
 */
#include "game/scene_utils/EasterEgg.h"

#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"

void EasterEgg::start() {
    const int draw = enabledProbability <= 1 ? 1 : eng::Random::range(1, enabledProbability);
    if (draw != 1) gameObject()->setActive(false);
}
