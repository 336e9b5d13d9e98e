#include "game/scenes/NewsBoard.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/content/GameArt.h"
#include "game/content/TownBuilder.h"
#include "game/content/UiFactory.h"
#include "game/core/GameConfig.h"
#include "game/scene_utils/DestroyGM.h"
#include "game/scene_utils/EasterEgg.h"
#include "game/scene_utils/MeshCombiner.h"
#include "game/scene_utils/ParentTransform.h"
#include "game/scene_utils/SpeedUpGame.h"
#include "game/scene_utils/UI_GMSP_OPT.h"
#include "game/startup/NewsWriter.h"

using namespace uifactory;

namespace {

eng::GameObject* piece(eng::GameObject* parent, const char* name, std::shared_ptr<eng::Mesh> mesh,
                       glm::vec3 at, glm::vec4 color, float smoothness = 0.3f) {
    auto* go = eng::GameObject::create(name, &parent->transform());
    go->transform().setLocalPosition(at);
    auto* r = go->addComponent<eng::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->setMaterial(eng::Material::lit(color, smoothness));
    return go;
}

// A golden car on a plinth: five boxes and four wheels baked into one mesh.
void easterEgg(eng::GameObject* board) {
    // Beside the board, not under it: the board bakes everything below it.
    auto* egg = eng::GameObject::create("EasterEgg");
    egg->transform().setPosition(board->transform().transformPoint({2.3f, 0, 0.2f}));
    egg->transform().setRotation(board->transform().rotation());
    const glm::vec4 gold{1.0f, 0.78f, 0.25f, 1};
    piece(egg, "Plinto", eng::Mesh::box({0.7f, 0.5f, 0.5f}), {0, 0.25f, 0}, {0.85f, 0.85f, 0.82f, 1});
    piece(egg, "Scocca", eng::Mesh::box({0.6f, 0.12f, 0.28f}), {0, 0.62f, 0}, gold, 0.9f);
    piece(egg, "Tetto", eng::Mesh::box({0.3f, 0.1f, 0.24f}), {-0.03f, 0.73f, 0}, gold, 0.9f);
    for (int i = 0; i < 4; ++i) {
        auto* w = piece(egg, "Ruota", eng::Mesh::cylinder(0.06f, 0.04f, 12),
                        {i < 2 ? -0.18f : 0.18f, 0.56f, i % 2 ? 0.15f : -0.15f}, {0.15f, 0.15f, 0.15f, 1});
        w->transform().setLocalEulerAngles({90, 0, 0});
    }
    egg->addComponent<MeshCombiner>();
    egg->addComponent<EasterEgg>()->enabledProbability = 10;
    // Under the board once both are baked, so moving the board takes the statue along.
    egg->addComponent<ParentTransform>()->targetParent = board;
}

} // namespace

namespace newsboard {

void Build(TownScene& town) {
    eng::GameObject* spawn = town.point("player.spawn");
    const glm::vec3 base = spawn ? spawn->transform().position() : glm::vec3(-6, 0.15f, 8);
    // On the forecourt north of the entrance, clear of the bus stop, its face toward the street.
    auto* board = eng::GameObject::create("NewsBoard");
    board->transform().setPosition(base + glm::vec3(-1.5f, 0, 9.5f));
    board->transform().setEulerAngles({0, -90, 0});

    const glm::vec4 frame{0.20f, 0.22f, 0.26f, 1};
    piece(board, "PaloSinistro", eng::Mesh::box({0.12f, 3.1f, 0.12f}), {-1.72f, 1.55f, 0}, frame);
    piece(board, "PaloDestro", eng::Mesh::box({0.12f, 3.1f, 0.12f}), {1.72f, 1.55f, 0}, frame);
    piece(board, "Pannello", eng::Mesh::box({3.3f, 2.1f, 0.08f}), {0, 2.05f, 0}, {0.10f, 0.12f, 0.16f, 1});
    piece(board, "Tetto", eng::Mesh::box({3.6f, 0.1f, 0.3f}), {0, 3.15f, 0}, {0.98f, 0.62f, 0.10f, 1});
    auto* combiner = board->addComponent<MeshCombiner>();
    // Combined now rather than at start, so the panel's renderer exists for the culling below.
    eng::MeshRenderer* renderer = combiner->Combine();

    eng::ui::Canvas* canvas = WorldCanvas("NewsCanvas", {1280, 800}, 400.0f);
    eng::GameObject* root = canvas->gameObject();
    root->transform().setParent(&board->transform(), false);
    root->transform().setLocalPosition({0, 2.05f, -0.05f});
    AddImage(Fill(root, "Sfondo"), {0.07f, 0.09f, 0.13f, 1}, GameArt::Panel(), true)->setRaycastTarget(false);
    auto* text = AddText(Fill(root, "Testo", 34), "", 42, colors::text, eng::ui::TextAnchor::UpperLeft);
    auto* news = text->gameObject()->addComponent<NewsWriter>();
    if (std::string problem = news->LoadContent(eng::Paths::dataPath() / "news.json"); !problem.empty())
        eng::logError("news: ", problem);
    else
        news->WriteTextDown();
    // The board's text is drawn only when the board is on screen and the player near.
    auto* culling = root->addComponent<UI_GMSP_OPT>();
    culling->parentRenderer = renderer;
    culling->showDistance = 30;

    easterEgg(board);

    auto* view = eng::GameObject::create("news.board");
    // A step to the side, so the player's own figure does not hide the text.
    view->transform().setPosition(board->transform().position() + glm::vec3(2.4f, 0, -0.7f));
    view->transform().setEulerAngles({0, -90, 0});
    town.points["news.board"] = view;
    view->addComponent<DestroyGM>(); // only the scene builder reads the point

    auto* dev = eng::GameObject::create("SpeedUpGame")->addComponent<SpeedUpGame>();
    dev->keysEnabled = GameConfig().getBool("debug.speedKeys", false);
}

} // namespace newsboard
