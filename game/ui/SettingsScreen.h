#pragma once
// The two pages of the settings screen (gameplay and graphics), built the same
// way on the computer and in the pause menu. SettingsManager attaches to every
// such screen and keeps them all showing the record's values.
#include "engine/scene/Object.h"

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace eng {
class GameObject;
}
namespace eng::ui {
class Button;
class Dropdown;
class Image;
class Slider;
class Text;
class Toggle;
} // namespace eng::ui

struct SettingsWidgets {
    /// Page 0 gameplay, page 1 graphics.
    std::vector<eng::Ref<eng::GameObject>> pages;
    eng::Ref<eng::ui::Button> gameplayButton, graphicsButton;
    eng::Ref<eng::ui::Image> gameplayButtonImage, graphicsButtonImage;
    eng::Ref<eng::ui::Slider> musicVolume, effectsVolume, sensitivity, rendererScale;
    eng::Ref<eng::ui::Image> rendererScaleFill, rendererScaleHandle;
    eng::Ref<eng::ui::Text> rendererScaleValue;
    eng::Ref<eng::ui::Dropdown> quality, details;
    eng::Ref<eng::ui::Toggle> anisotropicFiltering, reflections, postProcessing;
    /// The gameplay page's corner for screen-specific extras (the computer's background).
    eng::Ref<eng::GameObject> gameplayExtras;
};

namespace settingsscreen {

/// Entries of the quality drop-down, one per engine quality level, cheapest first.
const std::vector<std::string>& QualityNames();
/// Entries of the details drop-down (DetailsHandler levels 0..2).
const std::vector<std::string>& DetailNames();
/// Render scale as the player reads it: 0.85 -> "85%".
std::string RenderScaleText(float scale);

/// Fills `panel` (a full rect) with a row of page buttons and both pages below a
/// title row of `titleHeight` pixels.
SettingsWidgets BuildPages(eng::GameObject* panel, float titleHeight);

} // namespace settingsscreen
