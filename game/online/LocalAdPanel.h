#pragma once
// The full-screen "advertisement" of the desktop build: an ad for the game itself with
// a tip about play. A visible countdown runs for `watchSeconds` of real time; the reward
// is earned when it ends, and closing earlier earns nothing, as with a rewarded ad.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <functional>
#include <string>
#include <vector>

namespace eng::ui {
class Text;
}

class LocalAdPanel : public eng::Component {
  public:
    eng::Ref<eng::GameObject> panel;
    eng::Ref<eng::ui::Text> tipText;
    eng::Ref<eng::ui::Text> countdownText;
    eng::Ref<eng::GameObject> closeButton; ///< shown once the reward is earned
    eng::Ref<eng::GameObject> skipButton;  ///< always there: closing early earns nothing
    float watchSeconds = 5.0f;
    std::vector<std::string> tips;

    /// Opens the ad. `rewarded` runs when the countdown ends, `closed` when the player
    /// closes it (after or before that).
    void Show(std::function<void()> rewarded, std::function<void()> closed);
    /// Closes it as the player's button does.
    void Close();
    bool IsShowing() const { return showing; }
    /// Calls `fn` after `delay` seconds of real time (the network's latency).
    void After(float delay, std::function<void()> fn);

    void start() override;
    void update() override;

  private:
    struct Pending {
        float due;
        std::function<void()> fn;
    };
    std::vector<Pending> pending;
    std::function<void()> onRewarded, onClosed;
    bool showing = false;
    float remaining = 0;
    float clock = 0;
    std::size_t nextTip = 0;
};
