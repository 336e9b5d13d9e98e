// The intro scene: a night flight down the main street to the first dealership with
// titles, the clip of the town by day, and the dealer who hands the showroom over.
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "game/content/CustomerFigure.h"
#include "game/content/GameArt.h"
#include "game/content/SoundBank.h"
#include "game/content/TownBuilder.h"
#include "game/content/TownLayout.h"
#include "game/content/UiFactory.h"
#include "game/core/SoundHandler.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/IntroTimeline.h"
#include "game/startup/AnimationHandler.h"
#include "game/startup/CameraFollow.h"
#include "game/startup/DestoryCanvas.h"
#include "game/startup/TargetsHandler.h"
#include "game/startup/TitlesUIHandler.h"

using namespace uifactory;
using eng::ui::TextAnchor;

namespace {

// Resets the shared render settings before anything else, so the night values below build on a
// fresh state and not on what an earlier scene set. The moon must exist before the last step,
// because its light becomes the scene's `sun`.
void nightSky() {
    eng::RenderSettings::reset();
    auto& rs = eng::RenderSettings::get();
    rs.skyTop = {0.05f, 0.08f, 0.22f}; // a moonlit blue, not a black screen
    rs.skyHorizon = {0.20f, 0.20f, 0.36f};
    rs.skyGround = {0.03f, 0.03f, 0.05f};
    rs.fogColor = {0.08f, 0.09f, 0.18f};
    rs.ambientLight = {0.10f, 0.11f, 0.19f};
    rs.skyLightIntensity = 0.3f;
    // The flight starts at z = -130, so with the fallback spawn at z = 8 the showroom begins about
    // 139 units off, inside the fog range, and only comes nearer than `fogStart` on the last
    // stretch. `fogEnd` stays well under the cameras' far plane of 600.
    rs.fogStart = 40;
    rs.fogEnd = 260;
    rs.shadowDistance = 60;
    auto* moon = eng::GameObject::create("Moon");
    // From over the street, so the dealer before the showroom has the moon on his face.
    moon->transform().setEulerAngles({30, -60, 0});
    auto* light = moon->addComponent<eng::Light>();
    light->intensity = 0.4f;
    light->color = {0.55f, 0.62f, 0.95f};
    rs.sun = light;
}

// Makes a bare camera and leaves its placement to the caller. Only one call may pass `main` as
// true, so that a search for the MainCamera tag has a single answer.
eng::Camera* camera(const char* name, bool main) {
    auto* go = eng::GameObject::create(name);
    if (main) go->setTag("MainCamera");
    auto* cam = go->addComponent<eng::Camera>();
    cam->farClipPlane = 600.0f;
    return cam;
}

// Up the main street from the south, slowing toward the first dealership; the last
// point is only looked at (the showroom's front).
eng::GameObject* waypoints(glm::vec3 spawn) {
    // The first four points are fixed and the last three follow the spawn. With the fallback spawn
    // (-6, 0.15, 8) these are (2.5, 3, 2), (2.5, 2.2, 7) and (-14, 2.5, 8). A spawn with z below
    // -19 would put the fifth point behind the fourth and turn the flight back.
    const glm::vec3 points[] = {{3, 14, -130},
                                {2, 11, -95},
                                {-1, 8, -55},
                                {1, 5, -25},
                                {2.5f, 3, spawn.z - 6},
                                {2.5f, 2.2f, spawn.z - 1},
                                {spawn.x - 8, 2.5f, spawn.z}};
    auto* root = eng::GameObject::create("Targets");
    int i = 0;
    // The array order is the order of the route, and the children are made and numbered from 0 in
    // that order, so a new point belongs at its place along the street.
    for (const glm::vec3& p : points) {
        auto* wp = eng::GameObject::create("Waypoint" + std::to_string(i++));
        wp->transform().setParent(&root->transform(), false);
        wp->transform().setPosition(p);
    }
    // Attached once the waypoints are all parented, so the component never sits on a half-built
    // route.
    root->addComponent<TargetsHandler>();
    return root;
}

} // namespace

// Makes the objects and links them; the playing is left to the components. The timeline advances
// only while the animator is enabled, and leaves its waiting phase when the camera held by the
// director is active.
void BuildIntroScene(eng::SceneBuild&) {
    nightSky();
    auto* sound = eng::GameObject::create("Sound")->addComponent<SoundHandler>();
    SoundBank::get().applyTo(*sound);
    eng::GameObject::create("EventSystem")->addComponent<eng::ui::EventSystem>();

    // Static, so the layout is computed on the first call and reused whenever the scene is built
    // again.
    static const TownLayout layout = TownLayout::makeDefault();
    TownScene town = TownBuilder::build(layout);
    // Used when the town has no "player.spawn" point. The flight, the dealer and his camera are
    // placed from this one value, so they move together.
    glm::vec3 spawn{-6, 0.15f, 8};
    if (eng::GameObject* p = town.point("player.spawn")) spawn = p->transform().position();

    waypoints(spawn);
    eng::Camera* flying = camera("Main Camera", true);
    auto* follow = flying->gameObject()->addComponent<CameraFollow>();
    follow->cameraMoveSpeed = 14;
    follow->cameraRotationSpeed = 40;
    follow->cameraReachDistance = 1;
    follow->titles = {"Una notte in città...", "Le luci dei saloni sono spente", "Ma domani si riapre."};

    // The opening scene: the dealer before the showroom, seen from the street.
    auto* dealerRoot = eng::GameObject::create("affarista");
    // The dealer stands 3 units to the -x side of the spawn and the 90 degree turn makes him face
    // +x, where his camera is. With the fallback spawn he is at x = -9 and the camera at x = -4.4.
    dealerRoot->transform().setPosition(spawn + glm::vec3(-3.0f, 0, 0));
    dealerRoot->transform().setEulerAngles({0, 90, 0});
    // A light summer suit, easy to make out at night.
    CustomerFigure::Build(dealerRoot, {{0.86f, 0.68f, 0.55f},
                                       {0.15f, 0.12f, 0.10f},
                                       {0.78f, 0.66f, 0.46f},
                                       {0.52f, 0.44f, 0.32f},
                                       {0.30f, 0.18f, 0.10f},
                                       1.04f});
    eng::Camera* scene = camera("PlayerCamera", false);
    scene->depth = 1;
    scene->transform().setPosition(spawn + glm::vec3(1.6f, 1.7f, 0.9f));
    // Aims 1.45 above the dealer's feet from a height of 1.7, a slight look down at his upper
    // body.
    scene->transform().lookAt(spawn + glm::vec3(-3.0f, 1.45f, 0));

    // The video sits on its own canvas under the titles and the buttons.
    auto* screen = ScreenCanvas("VideoCanvas", 5);
    auto* layer = Fill(screen->gameObject(), "VideoLayer")->gameObject();
    // Made before the picture, so it starts as the backdrop behind it. The director gets this same
    // image, and the timeline later fades its alpha to uncover the dealer.
    auto* black = AddImage(Fill(layer, "BlackUiImage"), {0, 0, 0, 1});
    black->setRaycastTarget(false);
    auto* videoRect = Fill(layer, "Video");
    auto* picture = videoRect->gameObject()->addComponent<eng::ui::RawImage>();
    picture->setRaycastTarget(false);
    // Hidden through the flight; the timeline shows the layer when the video phase begins and
    // hides it again after the fade.
    layer->setActive(false);

    auto* titles = ScreenCanvas("TitlesCanvas", 10);
    auto* titleRect =
        Rect(titles->gameObject(), "Title", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1100, 160});
    auto* titleText = AddText(titleRect, "", 76, colors::text, TextAnchor::MiddleCenter, true);
    auto* titleHandler = titles->gameObject()->addComponent<TitlesUIHandler>();
    titleHandler->textRectTransform = titleRect;
    titleHandler->text = titleText;
    // Taken as offsets of the centred title, these limits let the 1100 wide box reach 330 + 550 =
    // 880 from the middle. A wider title needs a smaller range.
    titleHandler->minX = -330;
    titleHandler->maxX = 330;
    titleHandler->minY = -260;
    titleHandler->maxY = 300;

    // Sorted above the video (5) and the titles (10), so the skip button stays visible and within
    // reach throughout.
    auto* overlay = ScreenCanvas("IntroCanvas", 20);
    auto* root = overlay->gameObject();
    // Left of centre, so "Salta" in the corner covers none of it.
    auto* subtitle = Rect(root, "Subtitle", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {-140, 60}, {1500, 190});
    AddImage(subtitle, colors::panel, GameArt::Panel(), true)->setRaycastTarget(false);
    AddText(Rect(subtitle->gameObject(), "Speaker", {0, 1}, {0, 1}, {0, 1}, {40, -16}, {600, 50}),
            "L'affarista", 34, colors::accent, TextAnchor::UpperLeft, true);
    auto* lineRect =
        Rect(subtitle->gameObject(), "DealerLine", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -22}, {0, 0});
    // The offsets replace the position and size given above: 1500 - 80 = 1420 wide and 190 - 16 -
    // 66 = 108 high. The 66 at the top clears the speaker's name, which takes 16 + 50.
    lineRect->setOffsetMin({40, 16});
    lineRect->setOffsetMax({-40, -66});
    auto* line = AddText(lineRect, "", 40, colors::text, TextAnchor::UpperLeft);
    subtitle->gameObject()->setActive(false);
    auto* skip = AddButton(Rect(root, "Salta", {1, 0}, {1, 0}, {1, 0}, {-50, 50}, {260, 96}), "Salta", 38,
                           colors::accent, colors::textDark, GameArt::Button());
    // Starts at 150, just above the skip button, whose top edge is at 50 + 96 = 146.
    auto* hint =
        AddText(Rect(root, "SkipHint", {1, 0}, {1, 0}, {1, 0}, {-50, 150}, {700, 50}),
                "Tocca Salta per entrare subito nel gioco", 28, colors::textMuted, TextAnchor::MiddleRight);
    hint->gameObject()->addComponent<DestoryCanvas>();

    auto* video = eng::GameObject::create("VideoPlayer")->addComponent<eng::VideoPlayer>();
    // Only the source is set here. The timeline takes a player that isn't playing as finished, so
    // a clip that fails to run leads on to the dealer instead of stalling the intro.
    video->url = eng::Paths::dataPath() / "intro.mp4";

    auto* animation = eng::GameObject::create("Animazione");
    auto* animator = animation->addComponent<eng::Animator>();
    auto* director = eng::GameObject::create("AnimationHandler")->addComponent<AnimationHandler>();
    director->videoPlayer = video;
    director->playerCamera = scene->gameObject();
    director->blackUiImage = black;
    director->animator = animator;
    director->affarista = dealerRoot;

    auto* timeline = animation->addComponent<IntroTimeline>();
    // The timeline reaches the video player, camera, black image and dealer through the director,
    // so those must be set on the director and aren't repeated here.
    timeline->director = director;
    timeline->animator = animator;
    timeline->videoLayer = layer;
    timeline->videoImage = picture;
    timeline->subtitlePanel = subtitle->gameObject();
    timeline->subtitleText = line;
    // Shown in this order, each for at least 2 seconds or its reading time if longer; after the
    // last one the timeline sets `finishedDialog`.
    timeline->lines = {"Ehi, tu! Cerchi un lavoro?", "Da stasera questo salone è tuo.",
                       "Compra, esponi e vendi. Forza!"};

    // The listener holds a checked reference instead of the raw pointer, so a press after the
    // director is gone does nothing.
    eng::Ref<AnimationHandler> ref(director);
    skip->onClick.addListener([ref] {
        if (ref) ref->CloseAnimation();
    });
}
