#pragma once
// Small helpers that build the game's screens out of UI widgets, so every
// screen is laid out in a few readable lines and shares one look.
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <glm/glm.hpp>
#include <optional>
#include <string>

namespace eng {
class GameObject;
}
namespace eng::ui {
class Button;
class Slider;
} // namespace eng::ui

namespace uifactory {

/// The game's palette.
namespace colors {
inline constexpr glm::vec4 panel{0.08f, 0.10f, 0.14f, 0.86f};
inline constexpr glm::vec4 panelLight{0.96f, 0.97f, 0.99f, 1.0f};
inline constexpr glm::vec4 accent{0.98f, 0.62f, 0.10f, 1.0f};
inline constexpr glm::vec4 accentDark{0.80f, 0.42f, 0.05f, 1.0f};
inline constexpr glm::vec4 text{0.97f, 0.97f, 0.98f, 1.0f};
inline constexpr glm::vec4 textDark{0.12f, 0.14f, 0.18f, 1.0f};
inline constexpr glm::vec4 textMuted{0.70f, 0.74f, 0.80f, 1.0f};
inline constexpr glm::vec4 good{0.30f, 0.80f, 0.40f, 1.0f};
inline constexpr glm::vec4 bad{0.92f, 0.30f, 0.28f, 1.0f};
} // namespace colors

/// A screen-space canvas scaled from a 1920x1080 reference that always fits the window whole.
eng::ui::Canvas* ScreenCanvas(const std::string& name, int sortOrder = 0);
/// A world-space canvas of `pixels` size placed by its object's Transform.
eng::ui::Canvas* WorldCanvas(const std::string& name, glm::vec2 pixels, float pixelsPerUnit);

/// A child rect: anchors, pivot, position from the anchors' reference point, size.
eng::ui::RectTransform* Rect(eng::GameObject* parent, const std::string& name, glm::vec2 anchorMin,
                             glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 position, glm::vec2 size);
/// A child that fills its parent, inset by `inset` pixels on every side.
eng::ui::RectTransform* Fill(eng::GameObject* parent, const std::string& name, float inset = 0);

eng::ui::Image* AddImage(eng::ui::RectTransform* r, glm::vec4 color,
                         std::optional<eng::ui::Sprite> sprite = {}, bool sliced = false);
eng::ui::Text* AddText(eng::ui::RectTransform* r, const std::string& text, int size, glm::vec4 color,
                       eng::ui::TextAnchor align = eng::ui::TextAnchor::MiddleCenter, bool bold = false);
/// A button with a background and a centred label (the label is child "Label").
eng::ui::Button* AddButton(eng::ui::RectTransform* r, const std::string& label, int size,
                           glm::vec4 background, glm::vec4 labelColor,
                           std::optional<eng::ui::Sprite> sprite = {});
/// A horizontal slider: background track, fill, optional handle.
eng::ui::Slider* AddSlider(eng::ui::RectTransform* r, glm::vec4 track, glm::vec4 fill, bool handle = false,
                           std::optional<eng::ui::Sprite> trackSprite = {},
                           std::optional<eng::ui::Sprite> fillSprite = {});

} // namespace uifactory
