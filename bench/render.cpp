// A frame of the game scene drawn by the GL renderer at 1280x720, beside one draw
// call of the same triangles with a flat shader, for the three views the player
// spends the game in: on foot, at the wheel and with the market open; and walking on
// foot while turning, where the view (and the shadow map with it) moves every frame.
//
// Offscreen (SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise), glFinish
// after every frame; game logic runs between frames but is not timed. The flat frame
// draws, through the screen camera, every triangle of every renderer that some active
// camera's frustum holds, so it does not move when the renderer culls or sorts.
// Counters: frame_ms, flat_ms, ratio (= frame / flat), draws and triangles of the frame;
// frame_cpu_ms and cpu_ratio are the same in CPU time of all the process's threads;
// main_cpu_ms is the frame's CPU time on the thread that calls GL (llvmpipe shades
// vertices, sets up and bins triangles there; with many cores that thread bounds the frame).
// A second baseline follows what the frame submits: every triangle its shadow and colour
// passes drew that frame (the depth pre-pass's second pass over them counted once), in one
// flat draw through the screen camera: submitted_flat_ms, submitted_ratio,
// submitted_cpu_ratio, submitted_triangles. It shrinks as the renderer draws less, so it
// shows the cost per submitted triangle, while the first one shows the whole frame's.
// cached_casters: still shadow casters whose kept depth the last frame reused.
// program_switches, material_changes: colour draws of the last frame that changed the lit
// program, or set its material uniforms (what a draw costs most on the calling thread,
// bench_submission shows).
// AUTOSALONE_BENCH_SHOTS=DIR writes the last frame of each view to DIR/<view>.png.
#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/dealership/CarSpawnerHandler.h"
#include "game/driving/PlayerController.h"
#include "game/driving/VehicleControl.h"
#include "game/scenes/GameScenes.h"
#include "game/ui/UIHandler.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// CPU seconds of every thread of the process, llvmpipe's too: steadier than the wall clock
// on a shared machine.
double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

enum class View { OnFoot, AtTheWheel, MarketOpen, Walking };

struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool ok = false;
    Context() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return;
        gl = SDL_GL_CreateContext(window);
        if (!gl) return;
        SDL_GL_MakeCurrent(window, gl);
        SDL_GL_SetSwapInterval(0);
        ok = true;
    }
    ~Context() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

Context& context() {
    static Context c;
    return c;
}

// The same triangles as the frame, in world space, drawn at once with one colour.
class FlatFrame {
  public:
    FlatFrame() {
        const char* vs = "#version 330 core\nlayout(location = 0) in vec3 aPos;\nuniform mat4 uVP;\n"
                         "void main() { gl_Position = uVP * vec4(aPos, 1.0); }\n";
        const char* fs = "#version 330 core\nlayout(location = 0) out vec4 oColor;\n"
                         "void main() { oColor = vec4(0.6, 0.6, 0.6, 1.0); }\n";
        const GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(v, 1, &vs, nullptr);
        glShaderSource(f, 1, &fs, nullptr);
        glCompileShader(v);
        glCompileShader(f);
        program_ = glCreateProgram();
        glAttachShader(program_, v);
        glAttachShader(program_, f);
        glLinkProgram(program_);
        glDeleteShader(v);
        glDeleteShader(f);
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ebo_);
    }
    ~FlatFrame() {
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ebo_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteProgram(program_);
    }

    /// Gathers what the active cameras see now; returns the triangle count.
    long long capture() {
        positions_.clear();
        indices_.clear();
        const std::vector<eng::Camera*> cams = eng::RenderSystem::activeCameras();
        for (eng::MeshRenderer* r : eng::MeshRenderer::all()) {
            if (!r->mesh || !r->isActiveAndEnabled() || r->isDestroyPending() || r->mesh->indices.empty())
                continue;
            glm::vec3 mn, mx;
            r->worldBounds(mn, mx);
            bool seen = false;
            for (const eng::Camera* c : cams)
                seen = seen || eng::RenderSystem::cameraSees(*c, r->gameObject()->layer(), mn, mx);
            if (!seen) continue;
            add(*r, 0, static_cast<uint32_t>(r->mesh->indices.size()), r->mesh->indices);
        }
        return upload();
    }

    /// The triangles the frame drew in its shadow and colour passes; returns the count.
    long long capture(const std::vector<eng::GlRenderer::Submission>& drawn) {
        positions_.clear();
        indices_.clear();
        for (const eng::GlRenderer::Submission& s : drawn)
            if (s.renderer && s.renderer->mesh)
                add(*s.renderer, s.firstIndex, s.indexCount,
                    s.indices ? *s.indices : s.renderer->mesh->indices);
        return upload();
    }

    void draw(const glm::mat4& viewProjection) const {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, kWidth, kHeight);
        glDepthMask(GL_TRUE);
        glClearColor(0.7f, 0.8f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(program_);
        glUniformMatrix4fv(glGetUniformLocation(program_, "uVP"), 1, GL_FALSE,
                           glm::value_ptr(viewProjection));
        glBindVertexArray(vao_);
        glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
    }

  private:
    // Indices of one mesh range, its vertices moved to world space.
    void add(const eng::MeshRenderer& r, uint32_t first, uint32_t count, const std::vector<uint32_t>& from) {
        const eng::Mesh& mesh = *r.mesh;
        if (size_t(first) + count > from.size()) return;
        const glm::mat4& m = r.transform().localToWorldMatrix();
        const auto base = static_cast<uint32_t>(positions_.size());
        for (const glm::vec3& p : mesh.positions)
            positions_.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
        for (uint32_t k = first; k < first + count; ++k) {
            const uint32_t i = from[k];
            indices_.push_back(base + (i < mesh.positions.size() ? i : 0));
        }
    }

    long long upload() {
        const std::vector<glm::vec3>& positions = positions_;
        const std::vector<uint32_t>& indices = indices_;
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(glm::vec3)),
                     positions.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                     GL_STATIC_DRAW);
        glBindVertexArray(0);
        count_ = static_cast<GLsizei>(indices.size());
        return count_ / 3;
    }

    std::vector<glm::vec3> positions_;
    std::vector<uint32_t> indices_;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0;
    GLsizei count_ = 0;
};

// Stands in for the program's renderer while the game steps, so the game runs as it does
// when it is drawn (far traffic near a camera moves every step, every renderer tracks its
// visibility); the benchmark draws each frame itself, to time it apart from the logic.
struct DrawnByTheBenchmark : eng::RenderBackend {
    void renderFrame() override {}
};

// The game scene set up for a view: a fresh data folder, no network, the player placed.
bool LoadView(View view, const std::filesystem::path& root) {
    static DrawnByTheBenchmark drawn;
    eng::Runtime::reset();
    DataHandler::ForgetRecord();
    eng::RenderSystem::install();
    eng::RenderSystem::get().setBackend(&drawn);
    std::filesystem::remove_all(root);
    eng::Paths::setPersistentDataPath(root);
    eng::Paths::setDataPath(std::filesystem::path(AUTOSALONE_SOURCE_DIR) / "data");
    GameConfig().LoadFile(eng::Paths::dataPath() / "config.json");
    GameConfig().Set("net.reachable", "no");
    GameConfig().Set("startup.window", "no");
    GameConfig().Set("debug.spawn", view == View::OnFoot || view == View::Walking ? "player.spawn"
                                    : view == View::AtTheWheel                    ? "shop.carSpawn"
                                                                                  : "dealer1.laptop");
    eng::RenderSystem::get().setOverlaySource(eng::ui::Canvas::collectBatches);
    eng::ui::Canvas::setScreenSizeSource([] { return glm::vec2(kWidth, kHeight); });
    eng::Random::seed(20261223); // the same traffic and offers in every run
    RegisterGameScenes();
    eng::SceneManager::loadScene(0);
    for (int s = 0; s < 60 && eng::SceneManager::activeScene().buildIndex() != 2; ++s)
        eng::Runtime::get().run(60);
    if (eng::SceneManager::activeScene().buildIndex() != 2) return false;
    if (DataHandler::data) DataHandler::data->hasToTutorial = false;
    eng::Runtime::get().run(90); // the player lands; the test car is handed over
    if (view == View::AtTheWheel) {
        // The player's own car on the lot, as a saved game with one hands it over.
        PlayerController* player = PlayerController::SINGLETON.get();
        auto* lot = eng::Runtime::get().findObjectOfType<CarSpawnerHandler>();
        const PersCarScripObj* model =
            GameManager::SINGLETON ? GameManager::SINGLETON->GetPersonalCarWithID(1) : nullptr;
        if (!player || !lot || !model || !lot->carSpawnPosition) return false;
        const eng::Transform& at = lot->carSpawnPosition->transform();
        player->UpdatePersonalCar(
            lot->MakeCar(*model, at.position(), at.eulerAngles().y, lot->ColorFor(*model)));
        eng::Runtime::get().run(30);
        if (!player->personalCar) return false;
        player->OnDriveListener();
        // Out of the bay and a little way down the street.
        for (int i = 0; i < 150; ++i) {
            player->personalCar->SetAccelleration(i < 120 ? 0.6f : 0.0f);
            eng::Runtime::get().run(1);
        }
    }
    if (view == View::Walking) {
        // Forward on the keys, turning on a pad's right stick, for as long as the view runs.
        eng::Input::setGamepadConnected(true);
        eng::Input::keyDown(eng::Key::W);
        eng::Input::gamepadAxisValue(eng::GamepadAxis::RightX, 0.3f);
    }
    if (view == View::MarketOpen) {
        UIHandler* ui = UIHandler::SINGLETON.get();
        if (!ui) return false;
        ui->StartAnimation("shopIN");
        eng::Runtime::get().run(60);
    }
    return true;
}

void BM_Frame(benchmark::State& state, View view, const char* name) {
    Context& ctx = context();
    if (!ctx.ok) {
        state.SkipWithError("no GL 3.3 context");
        return;
    }
    eng::setLogLevel(eng::LogLevel::Warning);
    eng::Screen::set(kWidth, kHeight, 96.0f);
    const auto root =
        std::filesystem::temp_directory_path() / ("autosalone-bench-render-" + std::to_string(::getpid()));
    auto renderer = std::make_unique<eng::GlRenderer>();
    if (!LoadView(view, root)) {
        state.SkipWithError("the view could not be set up");
        eng::Runtime::reset();
        return;
    }
    FlatFrame flat, submittedFlat;
    std::vector<eng::GlRenderer::Submission> drawn;
    // Warm up: meshes and textures uploaded, shaders compiled on first use.
    for (int i = 0; i < 5; ++i) {
        eng::Runtime::get().run(1);
        renderer->renderFrame();
        glFinish();
    }
    const long long flatTriangles = flat.capture();
    eng::Camera* cam = eng::Camera::main();
    using Clock = std::chrono::steady_clock;
    double frameSeconds = 0, flatSeconds = 0, frameCpu = 0, flatCpu = 0;
    double submittedSeconds = 0, submittedCpu = 0, mainCpu = 0;
    long long frames = 0, submittedTriangles = 0, textureCameras = 0;
    renderer->setSubmissionLog(&drawn);
    for (auto _ : state) {
        eng::Runtime::get().run(1); // logic: not timed
        drawn.clear();
        const glm::mat4 vp = cam ? cam->viewProjectionMatrix() : glm::mat4(1.0f);
        const double c0 = processCpuSeconds(), m0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto t0 = Clock::now();
        renderer->renderFrame();
        glFinish();
        const auto t1 = Clock::now();
        const double c1 = processCpuSeconds();
        mainCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - m0;
        flat.draw(vp);
        glFinish();
        const auto t2 = Clock::now();
        const double c2 = processCpuSeconds();
        textureCameras += renderer->stats().textureCameras;
        submittedTriangles += submittedFlat.capture(drawn); // gathering and upload: not timed
        glFinish();
        const double c3 = processCpuSeconds();
        const auto t3 = Clock::now();
        submittedFlat.draw(vp);
        glFinish();
        const auto t4 = Clock::now();
        frameCpu += c1 - c0;
        flatCpu += c2 - c1;
        submittedCpu += processCpuSeconds() - c3;
        const double f = std::chrono::duration<double>(t1 - t0).count();
        frameSeconds += f;
        flatSeconds += std::chrono::duration<double>(t2 - t1).count();
        submittedSeconds += std::chrono::duration<double>(t4 - t3).count();
        ++frames;
        state.SetIterationTime(f);
    }
    renderer->setSubmissionLog(nullptr);
    if (const char* dir = std::getenv("AUTOSALONE_BENCH_SHOTS"); dir && *dir) {
        renderer->renderFrame();
        glFinish();
        renderer->saveScreenshot((std::filesystem::path(dir) / (std::string(name) + ".png")).string());
    }
    const double n = static_cast<double>(frames > 0 ? frames : 1);
    state.counters["frame_ms"] = frameSeconds / n * 1e3;
    state.counters["flat_ms"] = flatSeconds / n * 1e3;
    state.counters["ratio"] = flatSeconds > 0 ? frameSeconds / flatSeconds : 0.0;
    state.counters["cpu_ratio"] = flatCpu > 0 ? frameCpu / flatCpu : 0.0;
    state.counters["frame_cpu_ms"] = frameCpu / n * 1e3;
    state.counters["main_cpu_ms"] = mainCpu / n * 1e3;
    state.counters["draws"] = renderer->stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(renderer->stats().triangles);
    state.counters["flat_triangles"] = static_cast<double>(flatTriangles);
    state.counters["submitted_flat_ms"] = submittedSeconds / n * 1e3;
    state.counters["submitted_ratio"] = submittedSeconds > 0 ? frameSeconds / submittedSeconds : 0.0;
    state.counters["submitted_cpu_ratio"] = submittedCpu > 0 ? frameCpu / submittedCpu : 0.0;
    state.counters["submitted_triangles"] = static_cast<double>(submittedTriangles) / n;
    state.counters["occluded"] = renderer->stats().occluded;
    state.counters["prepass_triangles"] = static_cast<double>(renderer->stats().prepassTriangles);
    state.counters["program_switches"] = renderer->stats().programSwitches;
    state.counters["material_changes"] = renderer->stats().materialChanges;
    state.counters["texture_cameras"] = static_cast<double>(textureCameras) / n;
    state.counters["shadow_triangles"] = static_cast<double>(renderer->stats().shadowTriangles);
    state.counters["casters"] = renderer->stats().shadowCasters;
    state.counters["cached_casters"] = renderer->stats().cachedShadowCasters;
    eng::Input::reset();
    eng::Runtime::reset();
    DataHandler::ForgetRecord();
    eng::RenderSystem::get().setOverlaySource(nullptr);
    eng::RenderSystem::get().setBackend(nullptr);
    renderer.reset();
    std::filesystem::remove_all(root);
}

BENCHMARK_CAPTURE(BM_Frame, on_foot, View::OnFoot, "on_foot")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK_CAPTURE(BM_Frame, at_the_wheel, View::AtTheWheel, "at_the_wheel")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK_CAPTURE(BM_Frame, market_open, View::MarketOpen, "market_open")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK_CAPTURE(BM_Frame, walking, View::Walking, "walking")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace

BENCHMARK_MAIN();
