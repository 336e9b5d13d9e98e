/*
 * Sets up the tutorial over a built town and returns its handler. BuildTutorial reads the messages
 * first, so a failed read leaves nothing half made. It then links the subtitle line to the
 * computers, picks the computer of the dealership in use and gives the new handler that computer's
 * shortcut buttons. The entrance wall comes last, under its own conditions.
 */
#include "game/scenes/TutorialBuilder.h"

#include "engine/physics/BoxCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "game/content/TownBuilder.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/GameData.h"
#include "game/customers/SubtitlesHandler.h"
#include "game/ui/TutorialHandler.h"
#include "game/ui/UIHandler.h"

#include <algorithm>

namespace tutorial {
namespace {

// A null computer gives null quietly, a missing button gives null with a warning, so the handler's
// button fields can stay null.
eng::GameObject* Shortcut(UIHandler* computer, const char* name) {
    if (!computer) return nullptr;
    eng::Transform* t = computer->transform().find(name);
    if (!t) eng::logWarning("Tutorial: the computer has no \"", name, "\" button");
    return t ? t->gameObject() : nullptr;
}

// An invisible wall just outside the entrance. The customers walk the navmesh, not
// physics, and the bus does not run during the tutorial, so it stops only the player.
void AddEntranceWall(const TownScene& town, int dealership) {
    // The number counts from 1: dealership 2 looks up "dealer2.door". A town without that point
    // gets no wall.
    const std::string name = "dealer" + std::to_string(dealership) + ".door";
    auto it = town.points.find(name);
    if (it == town.points.end() || !it->second) return;
    const eng::Transform& door = it->second->transform();
    // The door's local +Z in world space, taken as pointing indoors; subtracting it below moves
    // the wall outside.
    const glm::vec3 inward = door.rotation() * glm::vec3(0, 0, 1);
    auto* wall = eng::GameObject::create("TutorialCollider");
    wall->setTag(TutorialHandler::kColliderTag);
    // The lift of 1.5 is half the box's height of 3, so a box centred on its object starts at the
    // door point's height.
    wall->transform().setPosition(door.position() - inward * 1.2f + glm::vec3(0, 1.5f, 0));
    wall->transform().setRotation(door.rotation());
    wall->addComponent<eng::BoxCollider>()->setSize({6.0f, 3.0f, 0.3f});
}

} // namespace

TutorialHandler* BuildTutorial(const TownScene& town) {
    auto messages = TutorialHandler::LoadTutorialMessages(eng::Paths::dataPath() / "tutorial.json");
    if (!messages.ok()) {
        eng::logError(messages.error);
        return nullptr;
    }
    const GameData* data = DataHandler::data.get();
    // No record, or a number below 1, falls back to the first dealership.
    const int dealership = data ? std::max(1, data->currentDealership) : 1;

    // Every computer writes the tutorial's line where the subtitle panel shows it.
    eng::ui::Text* line = nullptr;
    if (SubtitlesHandler* subtitles = eng::Runtime::get().findObjectOfType<SubtitlesHandler>(true))
        if (subtitles->subtitlesObject && subtitles->subtitlesObject->transform().childCount() > 0)
            line = subtitles->subtitlesObject->transform()
                       .getChild(0)
                       ->gameObject()
                       ->getComponent<eng::ui::Text>();
    UIHandler* computer = nullptr;
    for (std::size_t i = 0; i < town.buildings.size(); ++i) {
        UIHandler* pc =
            town.buildings[i] ? town.buildings[i]->getComponentInChildren<UIHandler>(true) : nullptr;
        if (!pc) continue;
        if (line && !pc->subtitlesText) pc->subtitlesText = line;
        // Buildings count from 0, so dealership 2 is index 1. Without a match the computer stays
        // null and so do the buttons.
        if (static_cast<int>(i) + 1 == dealership) computer = pc;
    }

    auto* handler = eng::GameObject::create("Tutorial")->addComponent<TutorialHandler>();
    handler->messages = std::move(messages.value);
    handler->shopBTN = Shortcut(computer, "Mercato");
    handler->bankBTN = Shortcut(computer, "Banca");
    handler->inventoryBTN = Shortcut(computer, "Inventario");
    // Only where the game itself puts the player inside; a demo start elsewhere keeps its way in.
    if (data && data->hasToTutorial && GameConfig().getString("debug.spawn", "").empty())
        AddEntranceWall(town, dealership);
    return handler;
}

} // namespace tutorial
