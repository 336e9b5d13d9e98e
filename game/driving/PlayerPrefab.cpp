/*
 * Assembles the touch interface and the player object in code and wires them by storing pointers
 * in public fields. BuildTouchControls returns an InputHandler that holds its widgets, and
 * BuildPlayer takes that handler, so the controls are built first when the player is to have them.
 * The sprites for the walk/run button are made once during the build, leaving only a sprite swap
 * for later. The car buttons share one container, so a single switch shows or hides them.
 */
#include "game/driving/PlayerPrefab.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/CharacterController.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/content/GameArt.h"
#include "game/content/IconArt.h"
#include "game/content/PlayerFigure.h"
#include "game/content/SoundBank.h"
#include "game/content/UiFactory.h"
#include "game/driving/FixedJoystick.h"
#include "game/driving/InputHandler.h"
#include "game/driving/PlayerController.h"
#include "game/driving/VehicleCamera.h"

using namespace uifactory;
using eng::ui::Button;
using eng::ui::RectTransform;

namespace playerprefab {

namespace {

// The walk/run button's two faces: the plain skin while walking, an orange one while running.
eng::ui::Sprite tintedButton(glm::vec3 tint) {
    // A copy of the skin, so tinting its pixels leaves the shared one untouched.
    NineSlice n = ButtonSkin();
    // Colours are multiplied and alpha is skipped, which keeps the button's outline. With the
    // orange tint a white pixel (255, 255, 255) becomes (255, 158, 45), fractions cut off. Tint
    // factors must stay within 0 to 1, or the result no longer fits a byte.
    for (size_t i = 0; i + 3 < n.image.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            n.image.rgba[i + static_cast<size_t>(c)] =
                static_cast<uint8_t>(static_cast<float>(n.image.rgba[i + static_cast<size_t>(c)]) * tint[c]);
    auto s = eng::ui::Sprite::whole(GameArt::ToTexture(n.image));
    // The border goes in as left, bottom, right, top; mixing up the order would stretch the wrong
    // edges.
    s.border = glm::vec4(static_cast<float>(n.left), static_cast<float>(n.bottom),
                         static_cast<float>(n.right), static_cast<float>(n.top));
    return s;
}

// One anchor serves as both minimum and maximum, so the button keeps its size on any screen, and
// `pos` runs from that anchor to the button's centre. With anchor {1, 0} and pos {-170, 200} the
// centre lies 170 left of the right edge and 200 above the bottom.
Button* roundButton(eng::GameObject* parent, const char* name, const char* label, glm::vec2 anchor,
                    glm::vec2 pos, glm::vec2 size, glm::vec4 color, int fontSize = 34) {
    auto* r = Rect(parent, name, anchor, anchor, {0.5f, 0.5f}, pos, size);
    return AddButton(r, label, fontSize, color, colors::textDark, GameArt::Button());
}

} // namespace

InputHandler* BuildTouchControls() {
    auto* canvas = ScreenCanvas("TouchControls", 10);
    auto* root = canvas->gameObject();
    auto* input = root->addComponent<InputHandler>();

    // The stick: a fixed base with the knob in its middle.
    auto* base = Rect(root, "Joystick", {0, 0}, {0, 0}, {0.5f, 0.5f}, {260, 250}, {330, 330});
    AddImage(base, {1, 1, 1, 0.85f}, GameArt::JoystickBase());
    auto* knob =
        Rect(base->gameObject(), "Knob", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {150, 150});
    // The knob ignores touches so that a press on it reaches the base, whose object carries the
    // FixedJoystick.
    AddImage(knob, {1, 1, 1, 1}, GameArt::JoystickKnob())->setRaycastTarget(false);
    auto* stick = base->gameObject()->addComponent<FixedJoystick>();
    stick->handle = knob;
    input->joystick = stick;

    const glm::vec2 br{1, 0};
    input->jumpButton = roundButton(root, "Salta", "Salta", br, {-170, 200}, {220, 140}, colors::accent);
    // Above "Salta" rather than beside it: the subtitle strip along the bottom would cover it.
    auto* walk = roundButton(root, "CamminaCorri", "Corri", br, {-170, 380}, {220, 120}, {1, 1, 1, 1});
    // The button spans heights 320 to 440 and "Salta" 130 to 270, which leaves a gap of 50 between
    // them; moving or resizing either has to keep it.
    input->changeWalkStateButton = walk;
    input->changeWalkStateImage = walk->gameObject()->getComponent<eng::ui::Image>();
    // A white tint multiplies by one and changes no pixel; going through the same function gives
    // both faces the same border, so swapping them does not alter the button's shape.
    input->walkSprite = tintedButton({1, 1, 1});
    input->runSprite = tintedButton({1.0f, 0.62f, 0.18f});
    input->changeWalkStateImage->setSprite(input->walkSprite);
    input->enterInCarButton =
        roundButton(root, "Sali", "Sali in auto", {1, 0.5f}, {-190, 80}, {300, 120}, colors::good, 32);

    // Car controls: steering on the left, pedals on the right, exit at the top.
    auto* car = Fill(root, "CarControls");
    // Every car button below is a child of this container, so a new one belongs here too, or it
    // would stay on screen while walking.
    input->carUIContainer = car->gameObject();
    const glm::vec4 pad{1, 1, 1, 0.9f};
    input->steerLeftButton =
        roundButton(car->gameObject(), "Sinistra", "<", {0, 0}, {150, 170}, {200, 200}, pad, 80);
    input->steerRightButton =
        roundButton(car->gameObject(), "Destra", ">", {0, 0}, {390, 170}, {200, 200}, pad, 80);
    input->throttleButton =
        roundButton(car->gameObject(), "Acceleratore", "Gas", br, {-160, 250}, {220, 300}, colors::good, 40);
    input->brakeButton =
        roundButton(car->gameObject(), "Freno", "Freno", br, {-410, 180}, {220, 170}, colors::bad, 36);
    input->handBrakeButton =
        roundButton(car->gameObject(), "FrenoAMano", "Freno a mano", br, {-410, 380}, {220, 110}, pad, 26);
    input->boostButton =
        roundButton(car->gameObject(), "Turbo", "Turbo", br, {-160, 500}, {220, 110}, colors::accent, 32);
    input->exitOfCarButton =
        roundButton(car->gameObject(), "Scendi", "Scendi", {1, 1}, {-170, -190}, {240, 110}, pad, 34);
    // The player begins on foot, so the car controls start hidden.
    car->gameObject()->setActive(false);
    return input;
}

// The controller is added last because its fields point at the figure and components made before
// it. `input` may be null: the player is then built without controls and the starting view is not
// set.
PlayerController* BuildPlayer(InputHandler* input, glm::vec3 feet, float heading) {
    auto* go = eng::GameObject::create("Player");
    go->setTag("Player");
    go->transform().setPosition(feet);
    go->transform().setEulerAngles({0, heading, 0});

    // The figure must stay the first child: getting into the car hides it.
    PlayerFigure* figure = PlayerFigure::Build(go);

    auto* cc = go->addComponent<eng::CharacterController>();
    // The centre height of 0.9 is half of 1.8, which puts the capsule's bottom at the object's
    // origin. Change the two together, or the figure floats or sinks.
    cc->setHeight(1.8f);
    cc->setRadius(0.3f);
    cc->setCenter({0, 0.9f, 0}); // origin at the feet

    auto* walk = go->addComponent<eng::AudioSource>();
    // Footsteps loop once started, but must not sound as soon as the player appears.
    walk->playOnAwake = false;
    walk->loop = true;
    walk->setClip(SoundBank::get().walkClip);
    walk->volume = 0.6f;
    // A separate source lets a jump sound overlap the footsteps; it gets no clip here.
    auto* jump = go->addComponent<eng::AudioSource>();
    jump->playOnAwake = false;

    go->addComponent<VehicleCamera>(); // the chase camera, used while driving

    auto* player = go->addComponent<PlayerController>();
    player->neck = figure->neck;
    player->animator = figure->animator;
    player->input = input;
    player->walkSource = walk;
    player->jumpAndFallSource = jump;
    player->controller = cc;
    if (input) {
        // The look heading starts equal to the body's, so view and figure agree at first.
        input->mouseX = heading;
        input->mouseY = 8; // a little down at the start, so the street ahead shows
    }
    return player;
}

} // namespace playerprefab
