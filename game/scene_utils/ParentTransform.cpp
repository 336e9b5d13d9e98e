/*
 * Reparents once at start; without a target the object keeps its parent.
 */
#include "game/scene_utils/ParentTransform.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

void ParentTransform::start() {
    if (targetParent) transform().setParent(&targetParent->transform(), true);
}
