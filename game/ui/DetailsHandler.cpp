/*
 * Records its direct children at awake and later switches each on or off by its index, so children
 * added after awake are not affected.
 */
#include "game/ui/DetailsHandler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

eng::Ref<DetailsHandler> DetailsHandler::SINGLETON;

void DetailsHandler::awake() {
    SINGLETON = this;
    childs.clear();
    for (eng::Transform* c : transform().children())
        childs.emplace_back(c->gameObject());
}

void DetailsHandler::onDestroy() {
    if (SINGLETON.get() == this) SINGLETON.reset();
}

void DetailsHandler::SetQualityOfDetail(std::int32_t level) {
    // The comparison is signed so that level -1 lies below index 0; an unsigned one would turn it
    // into a huge number and show every child.
    for (size_t i = 0; i < childs.size(); ++i)
        if (eng::GameObject* c = childs[i].get()) c->setActive(static_cast<std::int64_t>(i) <= level);
}
