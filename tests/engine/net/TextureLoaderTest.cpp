/*
 * Checks that local PNG and JPG files decode to RGBA pixels, that unusable sources give a result
 * kind and a message instead of a picture, and that the same work can run in the background. The
 * fixture writes small good and broken files into a folder of its own for each test. Most tests
 * load them directly, while the last one starts requests and polls until they are done.
 */
#include "engine/net/TextureLoader.h"
#include "engine/scene/Runtime.h"

#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

using eng::TextureLoader;
using Result = eng::WebRequest::Result;

namespace {

class TextureLoaderTest : public ::testing::Test {
  protected:
    // The order matters: cut.png is made from the bytes of pic.png, so that file must be written
    // first. A failed ASSERT here also keeps the test body from running on missing pictures.
    void SetUp() override {
        // Tests run in parallel processes: each gets its own folder.
        dir =
            std::filesystem::path(AUTOSALONE_BINARY_DIR) /
            ("test-textures-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        // 3 x 2: top row red, green, blue; bottom row white, black, half-clear grey.
        const uint8_t px[] = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                              255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128};
        ASSERT_TRUE(stbi_write_png(path("pic.png").c_str(), 3, 2, 4, px, 3 * 4));
        std::vector<uint8_t> grey(16 * 8 * 3, 200);
        ASSERT_TRUE(stbi_write_jpg(path("pic.jpg").c_str(), 16, 8, 3, grey.data(), 95));
        // The name says PNG but the content is text, so the loader has to judge by the bytes.
        std::ofstream(path("notes.png")) << "just some words, not a picture\n";
        std::ifstream in(path("pic.png"), std::ios::binary);
        std::string png((std::istreambuf_iterator<char>(in)), {});
        // A PNG opens with an 8-byte signature and a 25-byte header chunk. Forty bytes keep both
        // and 7 bytes more, so the file is recognised as a PNG but has no pixels to decode.
        std::ofstream(path("cut.png"), std::ios::binary) << png.substr(0, 40);
        std::filesystem::create_directories(dir / "folder.png");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }

    std::filesystem::path dir;
};

} // namespace

TEST_F(TextureLoaderTest, PngDecodesToRgbaRowsFromTheTop) {
    // A source may be a file URL or a plain path, and both must give the same pixels.
    for (const std::string& src : {"file://" + path("pic.png"), path("pic.png")}) {
        SCOPED_TRACE(src);
        eng::TextureLoad t = TextureLoader::load(src);
        ASSERT_TRUE(t.ok()) << t.error;
        EXPECT_EQ(t.result, Result::Success);
        EXPECT_TRUE(t.error.empty());
        ASSERT_EQ(t.texture.width(), 3);
        ASSERT_EQ(t.texture.height(), 2);
        ASSERT_EQ(t.texture.pixels().size(), 3u * 2u * 4u);
        const std::vector<uint8_t> first(t.texture.pixels().begin(), t.texture.pixels().begin() + 4);
        EXPECT_EQ(first, (std::vector<uint8_t>{255, 0, 0, 255}));
        // The half-clear pixel keeps its grey of 128. Colour multiplied by alpha would have come
        // out near 64.
        const std::vector<uint8_t> last(t.texture.pixels().end() - 4, t.texture.pixels().end());
        EXPECT_EQ(last, (std::vector<uint8_t>{128, 128, 128, 128}));
    }
}

TEST_F(TextureLoaderTest, JpgDecodesOpaque) {
    eng::TextureLoad t = TextureLoader::load("file://" + path("pic.jpg"));
    ASSERT_TRUE(t.ok()) << t.error;
    EXPECT_EQ(t.texture.width(), 16);
    EXPECT_EQ(t.texture.height(), 8);
    // JPG is lossy, so the grey of 200 may come back slightly off even at quality 95.
    EXPECT_NEAR(t.texture.pixels()[0], 200, 3);
    // The file has three channels, so the loader must fill in the alpha itself.
    EXPECT_EQ(t.texture.pixels()[3], 255);
}

TEST_F(TextureLoaderTest, BadSourcesFailWithAClearError) {
    struct Case {
        std::string src;
        Result result;
        const char* says;
    } cases[] = {
        {"file://" + path("absent.png"), Result::ConnectionError, "not found"},
        {"file://" + path("notes.png"), Result::DataProcessingError, "Not a PNG or JPG"},
        {"file://" + path("cut.png"), Result::DataProcessingError, "Damaged picture"},
        {"file://" + path("folder.png"), Result::ConnectionError, "Not a file"},
        {"http://127.0.0.1/pic.png", Result::ConnectionError, "Only local pictures"},
        {"", Result::ConnectionError, "No picture path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        eng::TextureLoad t = TextureLoader::load(c.src);
        EXPECT_FALSE(t.ok());
        EXPECT_EQ(t.result, c.result);
        EXPECT_NE(t.error.find(c.says), std::string::npos) << t.error;
        // A failed load must not leave half-decoded pixels or a stale size behind.
        EXPECT_TRUE(t.texture.pixels().empty());
        EXPECT_EQ(t.texture.width(), 0);
    }
}

TEST_F(TextureLoaderTest, RequestDecodesOffTheFrameAndCanBeAwaited) {
    eng::Runtime::reset();
    auto ok = TextureLoader::request("file://" + path("pic.png"));
    auto bad = TextureLoader::request("file://" + path("notes.png"));
    // Waits for up to 2000 sleeps of 1 ms without stepping the Runtime, so finishing must not
    // depend on frames.
    for (int i = 0; i < 2000 && !(ok->isDone() && bad->isDone()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(ok->isDone());
    EXPECT_TRUE(ok->isOk());
    EXPECT_EQ(ok->texture().width(), 3);
    ASSERT_TRUE(bad->isDone());
    EXPECT_FALSE(bad->isOk());
    EXPECT_EQ(bad->load().result, Result::DataProcessingError);

    // Dropped before it finishes: the worker keeps the state alive on its own.
    TextureLoader::request("file://" + path("pic.jpg"));
    eng::Runtime::reset();
}
