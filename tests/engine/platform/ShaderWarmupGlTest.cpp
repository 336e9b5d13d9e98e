// The shader warm-up against the renderer's own draws: software GL keeps what it compiles in
// its shader cache, so a first frame whose every program and state the helper contexts drew
// ahead adds nothing to the cache, and one draw they did not know adds an entry.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "tests/testsupport/OffscreenGl.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ShaderWarmupGl : public ::testing::Test {
  protected:
    testsupport::OffscreenGl gl;
    fs::path cache;
    eng::Camera* camera = nullptr;

    void SetUp() override {
        // A cache of its own, empty: a player's first start. Read when the driver starts.
        cache = fs::temp_directory_path() / ("warmup-cache-" + std::to_string(::getpid()));
        fs::remove_all(cache);
        fs::create_directories(cache);
        setenv("MESA_SHADER_CACHE_DIR", cache.c_str(), 1);
        unsetenv("MESA_SHADER_CACHE_DISABLE");
        std::string why;
        if (!gl.open(320, 200, why, 2)) GTEST_SKIP() << why;
        if (!eng::GlRenderer::shaderWarmupHelps()) GTEST_SKIP() << "not software GL with a shader cache";

        auto* cam = eng::GameObject::create("Main Camera");
        cam->setTag("MainCamera");
        cam->transform().setPosition({0, 2, -8});
        camera = cam->addComponent<eng::Camera>();
        eng::GameObject::create("Sun")->addComponent<eng::Light>()->transform().setRotation(
            glm::quat(glm::radians(glm::vec3(50, 20, 0))));
        auto* floor = eng::GameObject::create("Floor")->addComponent<eng::MeshRenderer>();
        floor->mesh = eng::Mesh::plane({40, 40}, 1);
        floor->setMaterial(eng::Material::lit(glm::vec4(0.6f, 0.7f, 0.6f, 1)));
        auto* box = eng::GameObject::create("Box")->addComponent<eng::MeshRenderer>();
        box->mesh = eng::Mesh::box();
        box->transform().setPosition({0, 0.5f, 0});
        box->setMaterial(eng::Material::lit(glm::vec4(0.8f, 0.2f, 0.2f, 1)));
        auto* glass = eng::GameObject::create("Glass")->addComponent<eng::MeshRenderer>();
        glass->mesh = eng::Mesh::box();
        glass->transform().setPosition({1.5f, 0.5f, -1});
        auto seeThrough = eng::Material::lit(glm::vec4(0.5f, 0.7f, 1.0f, 0.4f));
        seeThrough->kind = eng::MaterialKind::Transparent;
        glass->setMaterial(seeThrough);
    }

    void TearDown() override {
        gl.close();
        std::error_code ec;
        fs::remove_all(cache, ec);
    }

    void frame() {
        eng::Runtime::get().step(1.0 / 60.0);
        glFinish();
    }

    // Entries in the cache once its writer thread has gone quiet.
    size_t settledEntries() const {
        size_t last = 0;
        auto stableSince = std::chrono::steady_clock::now();
        const auto giveUp = stableSince + std::chrono::seconds(20);
        for (;;) {
            size_t n = 0;
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(cache, ec); !ec && it != fs::end(it);
                 it.increment(ec))
                if (it->is_regular_file(ec)) ++n;
            const auto now = std::chrono::steady_clock::now();
            if (n != last) {
                last = n;
                stableSince = now;
            } else if (now - stableSince > std::chrono::milliseconds(400) || now > giveUp) {
                return n;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
};

TEST_F(ShaderWarmupGl, TheSceneAtTheExpectedQualityFindsItsDrawsCompiledAhead) {
    // The loading screen's frame (no 3D) at the start-up switches, told what the scene will set.
    eng::RenderQuality& q = eng::RenderQuality::get();
    eng::RenderQuality::Expected e;
    e.level = 1;
    e.renderScale = 0.85f;
    e.postProcessing = e.hdr = true;
    q.expect(e);
    camera->setEnabled(false);
    frame();
    camera->setEnabled(true);
    gl.renderer().finishShaderWarmup();
    const size_t ahead = settledEntries();
    ASSERT_GT(ahead, 0u) << "nothing reached the shader cache";

    // The scene switches as told: shadows, pre-pass, lit and see-through surfaces, the sky
    // and the post pass into a scaled target, all found in the cache.
    q.setLevel(e.level);
    q.setRenderScale(e.renderScale);
    q.postProcessing = q.hdr = true;
    frame();
    ASSERT_TRUE(gl.renderer().qualityState().postProcessing);
    EXPECT_EQ(settledEntries(), ahead);

    // A textured surface is a program variant nobody drew ahead: compiled here, and seen.
    auto picture = std::make_shared<eng::Texture>(8, 8);
    auto mat = eng::Material::lit(glm::vec4(1));
    mat->texture = picture;
    auto* crate = eng::GameObject::create("Crate")->addComponent<eng::MeshRenderer>();
    crate->mesh = eng::Mesh::box();
    crate->transform().setPosition({-1.5f, 0.5f, 0});
    crate->setMaterial(mat);
    frame();
    EXPECT_GT(settledEntries(), ahead);
}

} // namespace
