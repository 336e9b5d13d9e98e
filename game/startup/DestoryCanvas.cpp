/*
 * Asks once for its object's removal, with lifetime as the delay.
 */
#include "game/startup/DestoryCanvas.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"

void DestoryCanvas::start() {
    eng::destroy(gameObject(), lifetime);
}
