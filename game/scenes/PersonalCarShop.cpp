/*
 * Builds the kiosk where the player browses, paints, tries and buys personal cars, and puts an
 * owned car on the lot. The builder creates the world-space screen and hands its widgets to one
 * `CarSpawnerHandler`, which runs the shop from then on. Colours travel from the picker's events
 * to that handler, as a preview while dragging and as a choice on confirming. A camera component
 * frames the screen while the player is on foot close by. The shop must be built first, since
 * spawning the owned car uses its lot position, its colours and its car factory.
 */
#include "game/scenes/PersonalCarShop.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/content/GameArt.h"
#include "game/content/TownBuilder.h"
#include "game/content/UiFactory.h"
#include "game/core/DataHandler.h"
#include "game/core/GameManager.h"
#include "game/core/MessageHandler.h"
#include "game/dealership/CarSpawnerHandler.h"
#include "game/dealership/ColorPickerHandler.h"
#include "game/driving/DrivableCar.h"
#include "game/driving/PlayerController.h"
#include "game/driving/RewardedAdService.h"
#include "game/driving/ScreenViewCamera.h"

using namespace uifactory;
using eng::ui::TextAnchor;

namespace {

// Layout offsets in this screen are in these pixels. The size divided by `kPixelsPerUnit` must
// match the box mesh behind the canvas, 700 / 500 = 1.4 by 500 / 500 = 1.0, so change them
// together.
constexpr glm::vec2 kScreenPixels{700, 500};
constexpr float kPixelsPerUnit = 500; // the kiosk's screen is 1.4 m by 1 m

// Lays out one label and bar. The label is 40 high and the bar 20, so the bar's extra 10 downward
// puts both centres at y - 20. The bar ends at 480 + 190 = 670, inside the 700 wide screen.
SliderWithGradient ratingBar(eng::GameObject* root, const char* label, float y) {
    AddText(Rect(root, label, {0, 1}, {0, 1}, {0, 1}, {330, y}, {150, 40}), label, 26, colors::text,
            TextAnchor::MiddleLeft);
    auto* r = Rect(root, std::string(label) + "Bar", {0, 1}, {0, 1}, {0, 1}, {480, y - 10}, {190, 20});
    SliderWithGradient bar;
    bar.slider = AddSlider(r, {1, 1, 1, 0.3f}, colors::accent);
    // A readout only: the player must not be able to drag a car's rating.
    bar.slider->setInteractable(false);
    // The colour keys run from red at 0 through yellow at 0.5 to green at 1; the second list keeps
    // the alpha at 1 from end to end.
    bar.gradient.setKeys(
        {{{0.92f, 0.30f, 0.28f, 1}, 0}, {{0.98f, 0.78f, 0.2f, 1}, 0.5f}, {{0.3f, 0.8f, 0.4f, 1}, 1}},
        {{1, 0}, {1, 1}});
    return bar;
}

// Over the whole screen: the picker on the left, its swatch, title and confirm on the right.
ColorPickerHandler* colorPickerPanel(eng::GameObject* root, eng::GameObject* owner) {
    // The handler lives on the owner and not on the panel, because the panel is switched off below
    // and a component on it would go inactive with it.
    auto* handler = owner->addComponent<ColorPickerHandler>();
    auto* panel = Fill(root, "ColorPicker");
    AddImage(panel, {0.06f, 0.07f, 0.10f, 1.0f}); // catches touches meant for the shop below
    handler->panel = panel->gameObject();
    auto* wheel = Rect(panel->gameObject(), "Picker", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {24, -10}, {400, 400});
    handler->picker = wheel->gameObject()->addComponent<eng::ui::ColorPicker>();
    handler->titleText =
        AddText(Rect(panel->gameObject(), "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, -14}, {0, 56}), "", 40,
                colors::text, TextAnchor::MiddleCenter, true);
    auto* swatch =
        Rect(panel->gameObject(), "Preview", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-40, 40}, {200, 130});
    // The picker gets the swatch as its preview image, so the colour can be judged away from the
    // finger on the wheel.
    handler->picker->preview = AddImage(swatch, {1, 1, 1, 1});
    handler->picker->preview->setRaycastTarget(false);
    auto* done =
        AddButton(Rect(panel->gameObject(), "Conferma", {1, 0}, {1, 0}, {1, 0}, {-40, 24}, {200, 90}),
                  "Conferma", 32, colors::good, colors::textDark, GameArt::Button());
    // Confirming goes to the picker, not to the shop; the shop learns of the pick through the
    // handler's events, connected by the caller.
    eng::Ref<eng::ui::ColorPicker> picker(handler->picker.get());
    done->onClick.addListener([picker] {
        if (picker) picker->confirm();
    });
    panel->gameObject()->setActive(false);
    return handler;
}

} // namespace

// Returns null and creates nothing when the town has no "shop.screen" point, so the caller must
// check the result before using it. A missing "shop.carSpawn" is let through and stored as null.
CarSpawnerHandler* BuildPersonalCarShop(const TownScene& town,
                                        const std::vector<std::shared_ptr<eng::Texture>>& pictures,
                                        std::shared_ptr<RewardedAdService> ads, MessageHandler* messages) {
    eng::GameObject* screen = town.point("shop.screen");
    eng::GameObject* spawn = town.point("shop.carSpawn");
    if (!screen) return nullptr;
    auto* shopObject = eng::GameObject::create("CarSpawner");
    shopObject->transform().setPosition(screen->transform().position());
    auto* shop = shopObject->addComponent<CarSpawnerHandler>();

    // The screen's face: its visibility tells the shop the player can see it. Turned so that
    // heading + 90 faces the cars made at the lot toward the street.
    auto* face = eng::GameObject::create("ShopScreen", &shopObject->transform());
    face->transform().setLocalEulerAngles({0, -180, 0});
    auto* faceRenderer = face->addComponent<eng::MeshRenderer>();
    // Thin along x and 1.4 long along z, the same face as the canvas. Half its thickness is 0.01
    // and the canvas sits 0.02 toward the street, which leaves a 0.01 gap so the two surfaces
    // don't fight for the same depth.
    faceRenderer->mesh = eng::Mesh::box({0.02f, 1.0f, 1.4f});
    faceRenderer->setMaterial(eng::Material::lit({0.05f, 0.06f, 0.08f, 1}, 0.8f));
    shop->carSpawner = faceRenderer;

    eng::ui::Canvas* canvas = WorldCanvas("PersonalCarShop", kScreenPixels, kPixelsPerUnit);
    eng::GameObject* root = canvas->gameObject();
    // A world canvas reads looking along its +z: the player stands on the street side (-x).
    root->transform().setPosition(screen->transform().position() + glm::vec3(-0.02f, 0, 0));
    root->transform().setEulerAngles({0, 90, 0});
    AddImage(Fill(root, "Background"), {0.08f, 0.10f, 0.14f, 0.97f})->setRaycastTarget(false);
    shop->carNameText = AddText(Rect(root, "CarName", {0, 1}, {1, 1}, {0.5f, 1}, {0, -14}, {0, 60}), "", 44,
                                colors::text, TextAnchor::MiddleCenter, true);
    shop->carPriceText = AddText(Rect(root, "CarPrice", {0, 1}, {1, 1}, {0.5f, 1}, {0, -72}, {0, 44}), "", 34,
                                 colors::accent, TextAnchor::MiddleCenter, true);
    auto* picture = Rect(root, "CarImage", {0, 1}, {0, 1}, {0, 1}, {24, -130}, {290, 190});
    shop->carImage = picture->gameObject()->addComponent<eng::ui::RawImage>();
    // The three rows are 60 apart and 40 high. The last ends at -310, just above the paint button
    // at -314.
    shop->carPowerSlider = ratingBar(root, "Potenza", -150);
    shop->carWeightSlider = ratingBar(root, "Peso", -210);
    shop->carCapacitySlider = ratingBar(root, "Capienza", -270);

    shop->previousCarBtn = AddButton(Rect(root, "Precedente", {0, 0}, {0, 0}, {0, 0}, {24, 24}, {90, 90}),
                                     "<", 48, colors::accent, colors::textDark, GameArt::Button());
    shop->nextCarBtn = AddButton(Rect(root, "Successiva", {1, 0}, {1, 0}, {1, 0}, {-24, 24}, {90, 90}), ">",
                                 48, colors::accent, colors::textDark, GameArt::Button());
    // This panel and the "Guida" one below share the same rectangle, so only one should be visible
    // at a time; the shop holds both objects to switch between them. The bottom row runs 24 to
    // 114, 130 to 340, 360 to 570 and 586 to 676, so a wider button needs the others moved.
    auto* buy = Rect(root, "BuyCarPanel", {0, 0}, {0, 0}, {0, 0}, {130, 24}, {210, 90});
    shop->buyCarPanel = buy->gameObject();
    shop->buyCarBtn = AddButton(Fill(buy->gameObject(), "Compra"), "Compra", 34, colors::good,
                                colors::textDark, GameArt::Button());
    auto* drive = Rect(root, "SpawnCarPanel", {0, 0}, {0, 0}, {0, 0}, {130, 24}, {210, 90});
    shop->spawnCarPanel = drive->gameObject();
    shop->spawnCarBtn = AddButton(Fill(drive->gameObject(), "Guida"), "Guida", 34, colors::good,
                                  colors::textDark, GameArt::Button());
    auto* test = Rect(root, "TestDrive", {0, 0}, {0, 0}, {0, 0}, {360, 24}, {210, 90});
    shop->testDriveCarBtn =
        AddButton(test, "Prova 5 min", 30, colors::accent, colors::textDark, GameArt::Button());
    // The same mark as on the prize wheel's spin button: a video to watch first.
    auto* mark = Rect(test->gameObject(), "AdsImage", {1, 1}, {1, 1}, {0.5f, 0.5f}, {-10, -6}, {90, 34});
    // Ignores touches, so a tap on the mark still reaches the test drive button beneath it. As a
    // child of that button it also moves and hides with it.
    AddImage(mark, colors::bad, GameArt::Button(), true)->setRaycastTarget(false);
    AddText(Fill(mark->gameObject(), "Label"), "Video", 22, colors::text, TextAnchor::MiddleCenter, true);
    shop->adsImage = mark->gameObject();

    // Spans 314 to 374 from the top, while the bottom row begins at 500 - 114 = 386, which leaves
    // 12 pixels between them.
    auto* paint = Rect(root, "Colore", {0, 1}, {0, 1}, {0, 1}, {330, -314}, {340, 60});
    eng::ui::Button* paintBtn =
        AddButton(paint, "Colore", 30, colors::accent, colors::textDark, GameArt::Button());
    shop->colorButton = paint->gameObject();
    ColorPickerHandler* picker = colorPickerPanel(root, shopObject);
    shop->colorPicker = picker;
    // The listeners below keep checked references, so an event that arrives after the picker or
    // the shop is destroyed is dropped.
    eng::Ref<ColorPickerHandler> pickerRef(picker);
    paintBtn->onClick.addListener([pickerRef] {
        if (pickerRef) pickerRef->ActivateColorPicker();
    });
    // What the colour is for: the shown car follows the drag, the pick goes with the car.
    eng::Ref<CarSpawnerHandler> shopRef(shop);
    picker->OnColorChanged.addListener([shopRef](eng::Color c) {
        if (shopRef) shopRef->PreviewColor(c);
    });
    picker->OnColorSelected.addListener([shopRef](eng::Color c) {
        if (shopRef) shopRef->ChooseColor(c);
    });

    shop->canvas = canvas;
    // Starts off. The camera's `inUse` test below also reads this flag, so the view can't frame
    // the kiosk until the canvas is enabled.
    canvas->setEnabled(false);
    shop->carSpawnPosition = spawn;
    shop->standPictures = pictures;
    // Moved from the parameter, which is empty after this line; later code has to go through
    // `shop->ads`.
    shop->ads = std::move(ads);
    shop->messageHandler = messages;
    // A factory instead of a shared object: each call builds a car from the catalogue entry it is
    // given.
    shop->drivableTemplate = [](const PersCarScripObj& e) { return DrivableCarPrefab(e); };

    // The screen is small and the player stands before it: at the kiosk the view frames it.
    auto* view = shopObject->addComponent<ScreenViewCamera>();
    view->screen = canvas;
    // The subtitle strip (the bottom 190 of 1080) shows tutorial lines; the kiosk's
    // bottom buttons stay above it.
    view->bottomClear = 0.19f;
    // The 0.19 above is about 205 of 1080 pixels, a little more than the strip's 190.
    view->screenFill = 0.94f;
    eng::Ref<eng::ui::Canvas> canvasRef(canvas);
    // Copies the screen's position, so the test doesn't depend on the town's point object staying
    // alive. It is false with no canvas, a disabled one, no player or a player at the wheel.
    view->inUse = [canvasRef, at = screen->transform().position()] {
        const PlayerController* player = PlayerController::SINGLETON.get();
        if (!canvasRef || !canvasRef->enabled() || !player || player->IsDriving()) return false;
        const glm::vec3 d = player->transform().position() - at;
        // Distance on the ground only, so height differences don't count. An offset of 2 in x and
        // 2 in z gives 2.83 and is in use; 3 and 2 gives 3.61 and is not.
        return glm::length(glm::vec2(d.x, d.z)) < 3.2f;
    };
    return shop;
}

// Schedules the work on the player and returns at once, so the car doesn't exist yet when this
// call ends.
void SpawnOwnedPersonalCar(CarSpawnerHandler& shop, PlayerController& player) {
    // Once the player has started: the game manager reads the catalogues when the scene
    // has loaded, after this builder.
    eng::Ref<CarSpawnerHandler> shopRef(&shop);
    eng::Ref<PlayerController> playerRef(&player);
    player.invoke("UsePersonalCar", 0, [shopRef, playerRef] {
        const GameData* d = DataHandler::data.get();
        GameManager* gm = GameManager::SINGLETON.get();
        // Checked when the call runs, not when it is scheduled, since objects may be gone and the
        // data is read only now. The test for an empty list also guards the `back()` below.
        if (!shopRef || !playerRef || !d || d->personalCars.empty() || !gm) return;
        // Takes the last entry of the owned list. An ID that the catalogue doesn't know ends here,
        // with no car made.
        const PersCarScripObj* model = gm->GetPersonalCarWithID(d->personalCars.back().ID);
        if (!model) return;
        // Without a lot point the car is made at the origin with heading 0.
        const eng::GameObject* lot = shopRef->carSpawnPosition.get();
        const glm::vec3 at = lot ? lot->transform().position() : glm::vec3(0.0f);
        const float heading = lot ? lot->transform().eulerAngles().y : 0.0f;
        // Uses the shop's own `MakeCar` and `ColorFor`, so the owned car is built and painted by
        // the same code as the kiosk's.
        eng::GameObject* car = shopRef->MakeCar(*model, at, heading, shopRef->ColorFor(*model));
        if (!car) return;
        car->setName("PersonalCar");
        // Handed over last, once the car exists and has its name; if making it failed, the
        // player's state is left untouched.
        playerRef->UpdatePersonalCar(car);
    });
}
