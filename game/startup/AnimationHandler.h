#pragma once
// The intro's director. For now the intro is a short night flight with a few
// titles that ends on its own (or when the player skips it); it closes the
// intro the way the full sequence will: the record notes that the intro was
// seen, the music goes back to normal, the game is saved and the loading scene
// takes the player into the game.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <string>
#include <vector>

namespace eng::ui {
class Text;
}

class AnimationHandler : public eng::Component {
  public:
    static eng::Ref<AnimationHandler> SINGLETON;

    /// Seconds the placeholder flight lasts before the intro closes by itself.
    float flightSeconds = 9.0f;
    std::vector<std::string> titles;
    eng::Ref<eng::ui::Text> titleText;
    eng::Ref<eng::GameObject> flyingCamera;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void CloseAnimation();

  private:
    float elapsed_ = 0;
    bool closed_ = false;
};
