#pragma once
// The intro's director: after the flight it plays the video and the opening
// scene, and when the dealer's dialog is over it closes the intro: the record notes
// that the intro was seen, the music goes back to normal, the game is saved and the
// loading scene takes the player into the game. `stopVideo`, `finishedDialog` and
// the dealer's visibility belong to the scene's animation, never to this code.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace eng {
class Animator;
class GameObject;
class VideoPlayer;
namespace ui {
class Graphic;
}
} // namespace eng

class AnimationHandler : public eng::Component {
  public:
    static eng::Ref<AnimationHandler> SINGLETON;

    eng::Ref<eng::VideoPlayer> videoPlayer;
    /// The camera of the animated part, hidden during the flight.
    eng::Ref<eng::GameObject> playerCamera;
    /// Full-screen black, brought to the front when the video stops.
    eng::Ref<eng::ui::Graphic> blackUiImage;
    eng::Ref<eng::Animator> animator;
    bool stopVideo = false;
    bool finishedDialog = false;
    /// The dealer character.
    eng::Ref<eng::GameObject> affarista;

    void awake() override;
    void onDestroy() override;

    void EnableAnimator();
    void StartAnimating();
    void CheckIfNeedToStopVideo();
    void CheckIfNeedToGotoMenu();
    /// Ends the intro (also the "Salta" button); runs once.
    void CloseAnimation();

    bool Closed() const { return closed_; }

  private:
    bool closed_ = false;
};
