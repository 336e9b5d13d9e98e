// In software GL the renderer shows each frame from inside the next one: the swap it was
// handed must run before that frame puts anything on the screen (or the frame shown would
// be the new one half drawn), once a frame, on every path to the screen. A real (software)
// GL context on SDL's offscreen driver.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "tests/testsupport/OffscreenGl.h"

#include <vector>

namespace {

constexpr int kW = 160, kH = 100;

// Which of red, green and blue the screen's centre shows (-1: none clearly).
int CentreColour() {
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    unsigned char px[4] = {0, 0, 0, 0};
    glReadPixels(kW / 2, kH / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    for (int c = 0; c < 3; ++c)
        if (px[c] > 60 && px[(c + 1) % 3] < 20 && px[(c + 2) % 3] < 20) return c;
    return -1;
}

struct Path {
    const char* name;
    int level;
    bool post;
    float scale;
};

TEST(HeldFramesGl, TheSwapShowsTheLastFrameBeforeTheNextDrawsOnTheScreen) {
    testsupport::OffscreenGl gl;
    std::string why;
    if (!gl.open(kW, kH, why)) GTEST_SKIP() << why;
    auto* cam = eng::GameObject::create("Main Camera")->addComponent<eng::Camera>();
    cam->gameObject()->setTag("MainCamera");
    cam->clearFlags = eng::CameraClear::SolidColor;
    std::vector<int> shown;
    if (!gl.renderer().holdFrames([&] { shown.push_back(CentreColour()); }))
        GTEST_SKIP() << "frames are held in software GL only";
    const Path paths[] = {{"straight to the screen", 1, false, 1.0f},
                          {"scaled copy", 1, false, 0.85f},
                          {"effects, plain target (tiled)", 1, true, 0.85f},
                          {"effects, float target", 2, true, 0.85f}};
    const auto frame = [&](int c) {
        glm::vec4 colour(0, 0, 0, 1);
        colour[c] = 0.5f;
        cam->backgroundColor = colour;
        eng::Runtime::get().step(1.0 / 60.0);
    };
    frame(2);
    EXPECT_TRUE(shown.empty()) << "no frame before the first";
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        eng::RenderQuality& q = eng::RenderQuality::get();
        q.setLevel(p.level);
        q.postProcessing = q.hdr = p.post;
        q.setRenderScale(p.scale);
        shown.clear();
        for (int c = 0; c < 3; ++c)
            frame(c);
        // The first swap shows the blue drawn last; then red and green, each a frame late.
        EXPECT_EQ(shown, (std::vector<int>{2, 0, 1}));
        EXPECT_EQ(CentreColour(), 2) << "the last frame is drawn, waiting for its swap";
    }
    // Given back, the swap is the caller's again.
    EXPECT_FALSE(gl.renderer().holdFrames(nullptr));
    shown.clear();
    eng::Runtime::get().step(1.0 / 60.0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
