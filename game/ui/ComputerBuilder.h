#pragma once
// Builds the dealership's computer: the laptop model, its world-space canvas
// with UIHandler, the desktop and the market and bank screens, and the
// computer's message panel. The scene and the tests use the same builder.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace eng {
class GameObject;
class Texture;
} // namespace eng
class UIHandler;

namespace computer {

/// Canvas size in pixels; the screen is 0.5 m wide.
inline constexpr glm::vec2 kCanvasPixels{1000, 620};
inline constexpr float kPixelsPerUnit = 2000.0f;

/// The laptop at `position` (its screen faces +z); `pictures` are the market
/// stands' live pictures. Returns the computer (the canvas object is a child of the laptop).
UIHandler* BuildComputer(glm::vec3 position, const std::vector<std::shared_ptr<eng::Texture>>& pictures);

/// The inventory screen and its mark-up panel on the computer's canvas.
void BuildInventory(eng::GameObject* canvas, UIHandler* ui);

} // namespace computer
