#pragma once
// The procedural 2D pictures as textures and sprites the UI can draw, made once
// and shared by every screen.
#include "engine/ui/Sprite.h"
#include "engine/ui/SpriteAsset.h"
#include "game/content/Canvas2D.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GameArt {

/// A texture from a picture (rows top first, as both keep them).
std::shared_ptr<eng::Texture> ToTexture(const Image2D& image);
/// A texture whose picture is drawn the first time it is shown, for screens that
/// may never open; `draw` must make a width x height picture (else it shows blank).
/// A `redrawable` one keeps no pixels once the renderer has it and draws again if needed.
std::shared_ptr<eng::Texture> ToTextureWhenShown(int width, int height, std::function<Image2D()> draw,
                                                 bool redrawable = false);

const eng::ui::Sprite& SenderIcon(int sender);
const std::vector<eng::ui::Sprite>& SenderIcons();
/// Sliced skins: the sprite carries its 9-slice border.
const eng::ui::Sprite& Panel();
const eng::ui::Sprite& Button();
const eng::ui::Sprite& SliderTrack();
const eng::ui::Sprite& SliderFill();
const eng::ui::Sprite& SliderHandle();
const eng::ui::Sprite& Spinner();
const eng::ui::Sprite& CarEmblem();
const eng::ui::Sprite& JoystickBase();
const eng::ui::Sprite& JoystickKnob();
/// A vertical gradient for full-screen backgrounds (top colour to bottom colour).
const eng::ui::Sprite& BackgroundGradient();
/// The emoticons for rich text <sprite=N>.
std::shared_ptr<const eng::ui::SpriteAsset> Emoticons();

} // namespace GameArt
