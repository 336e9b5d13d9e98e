#include "game/dealership/SpecialDropHandler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "game/core/MessageHandler.h"

eng::Ref<SpecialDropHandler> SpecialDropHandler::SINGLETON;

void SpecialDropHandler::awake() {
    if (SINGLETON && SINGLETON.get() != this) {
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
    // The screen-space message panel shares this object; the tag is how the network clock finds it.
    gameObject()->setTag(MessageHandler::kScreenPanelTag);
}

void SpecialDropHandler::onDestroy() {
    if (SINGLETON == this) SINGLETON.reset();
}
