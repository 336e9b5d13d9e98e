#include "game/dealership/SpecialDropHandler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"

eng::Ref<SpecialDropHandler> SpecialDropHandler::SINGLETON;

void SpecialDropHandler::awake() {
    if (SINGLETON && SINGLETON.get() != this) {
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
}

void SpecialDropHandler::onDestroy() {
    if (SINGLETON == this) SINGLETON.reset();
}
