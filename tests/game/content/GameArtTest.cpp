#include "game/content/GameArt.h"
#include "game/content/IconArt.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Case {
    const char* name;
    std::function<std::shared_ptr<const eng::Texture>()> texture;
    std::function<Image2D()> drawn;
};

} // namespace

// The shared pictures hand their pixels back once the renderer holds them; read
// again (after an eviction, say) they must come back exactly, not blank.
TEST(GameArt, PicturesReadAfterReleaseAreDrawnAgainExactly) {
    const Case cases[] = {
        {"panel", [] { return GameArt::Panel().texture; }, [] { return PanelSkin().image; }},
        {"slider track", [] { return GameArt::SliderTrack().texture; }, [] { return SliderTrack().image; }},
        {"slider handle", [] { return GameArt::SliderHandle().texture; }, [] { return SliderHandle(); }},
        {"emblem", [] { return GameArt::CarEmblem().texture; }, [] { return CarEmblem(256); }},
        {"sender icon", [] { return GameArt::SenderIcon(1).texture; }, [] { return SenderIcons().at(1); }},
        {"emoticons", [] { return GameArt::Emoticons()->texture; }, [] { return EmoticonSheet().image; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tex = c.texture();
        ASSERT_TRUE(tex);
        const Image2D want = c.drawn();
        ASSERT_EQ(tex->width(), want.width);
        ASSERT_EQ(tex->height(), want.height);
        ASSERT_FALSE(want.rgba.empty());
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(tex->pixels(), want.rgba) << "read " << round + 1;
            tex->releasePixels(); // as the renderer does after an upload
        }
    }
}
