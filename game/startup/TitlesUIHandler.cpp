/*
 * Shows a title at a random anchored position through two optional references, and publishes the
 * instance through SINGLETON from waking until destruction.
 */
#include "game/startup/TitlesUIHandler.h"

#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

eng::Ref<TitlesUIHandler> TitlesUIHandler::SINGLETON;

void TitlesUIHandler::awake() {
    SINGLETON = this;
}

void TitlesUIHandler::onDestroy() {
    // A later instance may have taken SINGLETON over, and its registration must survive this one's
    // end.
    if (SINGLETON.get() == this) SINGLETON.reset();
}

void TitlesUIHandler::AnimateText(const std::string& title) {
    const float x = eng::Random::range(minX, maxX);
    const float y = eng::Random::range(minY, maxY);
    if (textRectTransform) textRectTransform->setAnchoredPosition({x, y});
    if (text) text->setText(title);
}

void TitlesUIHandler::ClearCanvas() {
    if (text) text->setText("");
    eng::destroy(gameObject());
}
