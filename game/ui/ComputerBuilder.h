#pragma once
// Builds the dealership's computer: the laptop model, its world-space canvas
// with UIHandler, the desktop and the market and bank screens, and the
// computer's message panel. The scene and the tests use the same builder.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace eng {
class GameObject;
class Texture;
} // namespace eng
namespace eng::ui {
class RectTransform;
}
class UIHandler;

namespace computer {

/// Canvas size in pixels; the screen is 0.5 m wide.
inline constexpr glm::vec2 kCanvasPixels{1000, 620};
inline constexpr float kPixelsPerUnit = 2000.0f;
/// The strip along the top of the screen that holds the message bar; the screens
/// start below it, so a message never covers what they show.
inline constexpr float kMessageStripHeight = 46.0f;

/// The laptop at `position` (its screen faces +z); `pictures` are the market
/// stands' live pictures. Returns the computer (the canvas object is a child of the laptop).
UIHandler* BuildComputer(glm::vec3 position, const std::vector<std::shared_ptr<eng::Texture>>& pictures);

/// A screen's area on the computer's canvas: all of it below the message strip.
eng::ui::RectTransform* ScreenArea(eng::GameObject* canvas, const std::string& name);

/// The inventory screen and its mark-up panel on the computer's canvas.
void BuildInventory(eng::GameObject* canvas, UIHandler* ui);

} // namespace computer
