#pragma once
// The loading screen of the menu scene: makes sure the game record is loaded,
// then loads the next scene asynchronously while showing its progress.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Task.h"

#include <string>

namespace eng::ui {
class Slider;
class RectTransform;
class Text;
} // namespace eng::ui

class LevelLoaderHandler : public eng::Component {
  public:
    enum class Levels { Menu = 0, Intro = 1, Game = 2 };

    eng::Ref<eng::ui::Slider> LoadingSlider;
    eng::Ref<eng::ui::RectTransform> LoadingImage; ///< the spinning picture
    eng::Ref<eng::ui::Text> InfoText;
    eng::Ref<eng::ui::Text> LoadingText;

    void start() override;
    /// Starts loading a scene by build index (for buttons).
    void LoadLevel(int level);

    /// The slider value for an engine load progress (0..0.9 while loading).
    static float ProgressValue(float loadProgress);
    /// The percentage text for a slider value: the float's shortest text and "%".
    static std::string ProgressText(float value);

  private:
    eng::Task LoadData();
    eng::Task LoadAsynchronously(int level);
};
