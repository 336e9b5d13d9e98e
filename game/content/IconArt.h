#pragma once
// The game's procedural 2D art: message sender icons, message colours, the emoticon sheet for rich text,
// the UI skin pieces and fallback car pictures. Every function draws afresh; callers keep the result.
//
// All pictures share one palette: saturated badge colours, white glyphs, a soft shadow below, dark
// translucent panels.
#include "engine/math/Color.h"
#include "game/content/Canvas2D.h"

#include <array>
#include <string>
#include <vector>

/// Number of message senders (Banca 0 ... Bug 6); the icons follow that order.
inline constexpr int kSenderIconCount = 7;
inline constexpr int kSenderIconSize = 128;

/// One 128x128 round badge per sender; an index outside 0..6 gives a grey badge with no glyph (and a log
/// line).
Image2D SenderIcon(int sender);
/// The seven sender icons in sender order (Banca, Mercato, Inventario, Pubblicita, Aggiornamento,
/// Impostazioni, Bug).
std::vector<Image2D> SenderIcons();
/// Badge colour of a sender (for tinting other UI next to the icon).
eng::Color SenderColor(int sender);

/// Text colours by message type: Info 0, Avviso 1, Errore 2, Successo 3; meant for a dark translucent panel.
std::array<eng::Color32, 4> MessageTypeColors();

struct SpriteRect {
    int x = 0, y = 0, w = 0, h = 0; ///< pixels, origin top-left of the atlas
    /// Normalised; u right, v down from the atlas's top row (flip v for bottom-up textures).
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

struct SpriteSheet {
    Image2D image;
    std::vector<SpriteRect> rects; ///< index = the rich text's <sprite=N>
    std::vector<std::string> names;
};

/// Emoticons for <sprite=N>: 0 smile, 1 laugh, 2 wink, 3 sad, 4 angry, 5 surprised, 6 cool, 7 heart eyes,
/// 8 thinking, 9 money, 10 thumbs up, 11 car, 12 crying, 13 neutral, 14 thumbs down, 15 heart.
SpriteSheet EmoticonSheet();

/// A picture meant to be drawn stretched as nine pieces; the borders are in pixels and must not stretch.
struct NineSlice {
    Image2D image;
    int left = 0, top = 0, right = 0, bottom = 0;
};

/// Dark translucent rounded panel (message panel, dialogs).
NineSlice PanelSkin();
/// Raised rounded button, white-ish so it can be tinted by the button's colours.
NineSlice ButtonSkin();
/// Slider groove and its filled part (white fill, tinted by the slider's gradient).
NineSlice SliderTrack();
NineSlice SliderFill();
/// Round slider handle.
Image2D SliderHandle();
/// Open ring with a fading tail, head at the top moving clockwise; the loading screen rotates it.
Image2D LoadingSpinner(int size = 128);
Image2D JoystickBase(int size = 256);
Image2D JoystickKnob(int size = 128);
/// Car silhouette emblem for the loading screen.
Image2D CarEmblem(int size = 256);

/// Side view of a car (kCarThumbnailWidth x kCarThumbnailHeight), nose to the right, for a body
/// style: "city", "hatch", "sedan", "wagon", "suv", "coupe", "sport", "supercar", "pickup", "van".
/// An unknown style draws a sedan.
constexpr int kCarThumbnailWidth = 256, kCarThumbnailHeight = 128;
Image2D CarThumbnail(const std::string& style, eng::Color color);
/// The body styles CarThumbnail knows.
const std::vector<std::string>& CarThumbnailStyles();
