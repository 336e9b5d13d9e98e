/*
 * Destroys its own whole object from start(), not just this component.
 */
#include "game/scene_utils/DestroyGM.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"

void DestroyGM::start() {
    eng::destroy(gameObject());
}
