/*
 * Wraps the drawing functions as textures and sprites for the UI. Most accessors pass a drawing
 * function through `redrawn`, which draws once at once to learn the size and hands that picture to
 * ToTextureWhenShown, along with the means to draw it again. Skins also pass through `sliced`,
 * which adds border and centre ramp. Each accessor holds its result in a local static, so the work
 * happens on the first call and later calls return the same object.
 */
#include "game/content/GameArt.h"

#include "game/content/IconArt.h"

#include <cstring>
#include <optional>

namespace GameArt {
namespace {

// Drawn now for its size; its pixels go once the renderer has them and are drawn
// again only if read (an evicted picture shown again), so the art costs no CPU memory.
std::shared_ptr<eng::Texture> redrawn(Image2D first, std::function<Image2D()> draw) {
    // Copied out first, because `first` is moved into `pending` on the next statement.
    const int w = first.width, h = first.height;
    // Shared by the texture's two copies of the drawing: the first read takes it.
    auto pending = std::make_shared<std::optional<Image2D>>(std::move(first));
    return ToTextureWhenShown(
        w, h,
        [pending, draw = std::move(draw)] {
            // The first read finds the stored picture, moves it out and empties the optional; each
            // later read finds it empty and calls `draw`.
            if (!*pending) return draw();
            Image2D img = std::move(**pending);
            pending->reset();
            return img;
        },
        true);
}

// Drawing is a statement of its own so that `draw` is called before it is moved from; argument
// evaluation order would not guarantee that.
std::shared_ptr<eng::Texture> redrawn(std::function<Image2D()> draw) {
    Image2D first = draw();
    return redrawn(std::move(first), std::move(draw));
}

// `make` is a plain function pointer, so the redraw needs to keep no more than that. It runs the
// whole skin function again and uses just the image.
eng::ui::Sprite sliced(NineSlice (*make)()) {
    const NineSlice n = make();
    auto s = eng::ui::Sprite::whole(redrawn(n.image, [make] { return make().image; }));
    // The border order is left, bottom, right, top.
    s.border = glm::vec4(static_cast<float>(n.left), static_cast<float>(n.bottom),
                         static_cast<float>(n.right), static_cast<float>(n.top));
    // Reads the pixels of `n.image`, which is why that image is copied into `redrawn` above and
    // not moved.
    s.centreRamp = eng::ui::FindCentreRamp(n.image.rgba, n.image.width, n.image.height, s.border);
    return s;
}

// Row 0 gets exactly `top` and row 255 exactly `bottom`, as t runs from 0 to 1. Channels are
// expected within 0 to 1, since nothing clamps them before the cast to a byte.
Image2D gradient(glm::vec3 top, glm::vec3 bottom) {
    Image2D img;
    img.width = 4;
    img.height = 256;
    img.rgba.resize(static_cast<size_t>(img.width * img.height * 4));
    for (int y = 0; y < img.height; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(img.height - 1);
        const glm::vec3 c = glm::mix(top, bottom, t);
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = &img.rgba[static_cast<size_t>((y * img.width + x) * 4)];
            // Adding 0.5 rounds to nearest: 0.09 becomes 22.95, then 23.45, and is stored as 23,
            // where plain truncation would give 22.
            p[0] = static_cast<uint8_t>(c.r * 255.0f + 0.5f);
            p[1] = static_cast<uint8_t>(c.g * 255.0f + 0.5f);
            p[2] = static_cast<uint8_t>(c.b * 255.0f + 0.5f);
            p[3] = 255;
        }
    }
    return img;
}

} // namespace

std::shared_ptr<eng::Texture> ToTextureWhenShown(int width, int height, std::function<Image2D()> draw,
                                                 bool redrawable) {
    return eng::Texture::deferred(
        width, height,
        [width, height, draw = std::move(draw)] {
            Image2D image = draw();
            // A picture of another size yields no pixels at all, so a buffer that disagrees with
            // the announced size never reaches the texture.
            if (image.width != width || image.height != height) return std::vector<uint8_t>{};
            return std::move(image.rgba);
        },
        redrawable);
}

std::shared_ptr<eng::Texture> ToTexture(const Image2D& image) {
    auto tex = std::make_shared<eng::Texture>(image.width, image.height);
    // The sizes must agree before the raw copy, or it could run past either buffer. On a mismatch
    // the texture keeps the pixels it was created with and is still applied.
    if (image.rgba.size() == tex->pixels().size())
        std::memcpy(tex->pixels().data(), image.rgba.data(), image.rgba.size());
    tex->apply();
    return tex;
}

const std::vector<eng::ui::Sprite>& SenderIcons() {
    static const std::vector<eng::ui::Sprite> icons = [] {
        std::vector<eng::ui::Sprite> out;
        // The leading :: selects the global drawing function; without it the name would mean this
        // accessor, which would call itself during its own initialisation.
        std::vector<Image2D> images = ::SenderIcons();
        for (size_t i = 0; i < images.size(); ++i)
            out.push_back(
                eng::ui::Sprite::whole(redrawn(std::move(images[i]), [i] { return ::SenderIcons().at(i); })));
        return out;
    }();
    return icons;
}

const eng::ui::Sprite& SenderIcon(int sender) {
    const auto& all = SenderIcons();
    // A sender that is negative or past the end gets icon 0; -1, for example, shows the first one.
    return all.at(static_cast<size_t>(sender < 0 || sender >= static_cast<int>(all.size()) ? 0 : sender));
}

const eng::ui::Sprite& Panel() {
    static const auto s = sliced(PanelSkin);
    return s;
}
const eng::ui::Sprite& Button() {
    static const auto s = sliced(ButtonSkin);
    return s;
}
const eng::ui::Sprite& SliderTrack() {
    static const auto s = sliced(::SliderTrack);
    return s;
}
const eng::ui::Sprite& SliderFill() {
    static const auto s = sliced(::SliderFill);
    return s;
}
const eng::ui::Sprite& SliderHandle() {
    static const auto s = eng::ui::Sprite::whole(redrawn(::SliderHandle));
    return s;
}
const eng::ui::Sprite& Spinner() {
    // The lambda fixes the size at 128, so a redraw matches the dimensions announced by the first
    // drawing.
    static const auto s = eng::ui::Sprite::whole(redrawn([] { return LoadingSpinner(128); }));
    return s;
}
const eng::ui::Sprite& CarEmblem() {
    static const auto s = eng::ui::Sprite::whole(redrawn([] { return ::CarEmblem(256); }));
    return s;
}
const eng::ui::Sprite& JoystickBase() {
    static const auto s = eng::ui::Sprite::whole(redrawn([] { return ::JoystickBase(256); }));
    return s;
}
const eng::ui::Sprite& JoystickKnob() {
    static const auto s = eng::ui::Sprite::whole(redrawn([] { return ::JoystickKnob(128); }));
    return s;
}
const eng::ui::Sprite& BackgroundGradient() {
    static const auto s =
        eng::ui::Sprite::whole(ToTexture(gradient({0.05f, 0.09f, 0.18f}, {0.02f, 0.28f, 0.36f})));
    return s;
}

std::shared_ptr<const eng::ui::SpriteAsset> Emoticons() {
    static const auto asset = [] {
        SpriteSheet sheet = EmoticonSheet();
        auto a = std::make_shared<eng::ui::SpriteAsset>();
        // Only the image is moved out of the sheet; its rectangles are still needed by the loop
        // below. A redraw replaces the pixels alone, so EmoticonSheet has to lay out its cells the
        // same way each time.
        a->texture = redrawn(std::move(sheet.image), [] { return EmoticonSheet().image; });
        for (const SpriteRect& r : sheet.rects)
            a->rects.emplace_back(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                                  static_cast<float>(r.h));
        return a;
    }();
    return asset;
}

} // namespace GameArt
