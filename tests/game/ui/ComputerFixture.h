/*
 * Builds a small scene anew for each test and gives the test handles to steer it. SetUp clears the
 * runtime, creates the game record, then adds the market, managers, stands, laptop and camera, and
 * runs one frame. A test then writes to the pose fields, the record or the fakes and moves time on
 * with frames or seconds. The computer sees those writes because TestPlayer reads the fixture's
 * fields and the network and screens fakes are shared pointers. TearDown clears the scene while
 * the record still exists.
 */
#pragma once
// A dealership reduced to the computer: the laptop with its screens, the
// market with a small catalogue, the wallet, the sound desk, the market's
// stands and a camera looking at the laptop. The player is a pose the test moves.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Transform.h"
#include "game/core/CarScripObj.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/core/MessageHandler.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/dealership/ShopExposersHandler.h"
#include "game/market/CurrencyHandler.h"
#include "game/market/ShopHandler.h"
#include "game/ui/ComputerBuilder.h"
#include "game/ui/UIHandler.h"
#include "tests/testsupport/MarketServicesFake.h"

class ComputerTest : public ::testing::Test {
  protected:
    /// The player is the pose the test sets.
    struct TestPlayer final : PlayerView {
        // Not owned: it points back at the fixture, which outlives the computers because TearDown
        // resets the runtime first.
        const ComputerTest* test;
        explicit TestPlayer(const ComputerTest* t) : test(t) {}
        bool PlayerPose(glm::vec3& p, glm::vec3& f) const override;
    };
    /// The network as the test sets it; draws are their lower bound and pictures asked for
    /// are written down.
    struct TestServices final : ComputerServices {
        bool reachable = true;
        std::vector<std::pair<std::string, bool>> asked;
        bool InternetReachable() override { return reachable; }
        // Accepts the request but delivers no picture; a test that wants one shown calls
        // ChangePCBackground itself.
        bool RequestPicture(const std::string& path, bool savePath) override {
            asked.emplace_back(path, savePath);
            return true;
        }
        // Ignores the upper bound, so a draw between 3 and 9 gives 3 on each run.
        std::int32_t RandomInt(std::int32_t a, std::int32_t) override { return a; }
    };
    /// Counts what the computer asks of the reward wheel.
    struct TestScreens final : ComputerScreens {
        int wheelOpened = 0, wheelClosed = 0;
        bool wheelShown = false;
        void OpenInventory() override {}
        void DeployInventoryItem() override {}
        // Counts calls, not changes: opening twice in a row adds two to wheelOpened.
        void ShowRewardWheel(bool on) override {
            ++(on ? wheelOpened : wheelClosed);
            wheelShown = on;
        }
        bool RewardWheelShown() const override { return wheelShown; }
    };
    static constexpr glm::vec3 kLaptop{0, 1, 0};

    std::vector<CarScripObj> catalogue;
    std::vector<std::shared_ptr<eng::Texture>> pictures;
    std::shared_ptr<testsupport::MarketServicesFake> market;
    // One instance serves each computer that Computer() builds, so requests from a second one land
    // in the same list.
    std::shared_ptr<TestServices> network = std::make_shared<TestServices>();
    std::shared_ptr<TestScreens> screens = std::make_shared<TestScreens>();
    glm::vec3 playerPosition{0, 0, 1.5f};
    glm::vec3 playerForward{0, 0, -1};
    // These pointers are set in SetUp to objects of the runtime's scene and must not be used after
    // a reset.
    ShopHandler* shop = nullptr;
    UIHandler* ui = nullptr;
    SoundHandler* sound = nullptr;
    ShopExposersHandler* stands = nullptr;
    eng::Camera* camera = nullptr;

    // Dereferences the record, so it is valid only between its creation in SetUp and its release
    // in TearDown.
    GameData& data() { return *DataHandler::data; }

    static CarScripObj Model(std::int32_t index, std::int32_t price, std::int32_t level, std::int32_t year) {
        CarScripObj c;
        c.carIndex = index;
        c.carPrice = price;
        c.carLevel = level;
        c.carDate = year;
        c.carName = "Modello" + std::to_string(index);
        c.length = 4.0f;
        c.width = 1.8f;
        c.height = 1.4f;
        return c;
    }
    static CarGeneratedItem Offer(std::int32_t model, std::int32_t km, std::int32_t price,
                                  std::int32_t chance = 60) {
        return CarGeneratedItem(model, km, price, chance, 25, CarColor{200, 30, 40, 255});
    }

    void SetUp() override {
        eng::Runtime::reset();
        eng::RenderSystem::install();
        // Must come before the lines below, which write through data(), and before the handlers
        // that work on the record.
        DataHandler::data = std::make_unique<GameData>();
        data().hasToTutorial = false;
        data().moneyInWallet = 20000;
        data().dealershipExposersLevels = {1};
        catalogue = {Model(1, 8000, 1, 2004), Model(2, 15000, 1, 2011), Model(3, 30000, 2, 2019)};

        market = testsupport::FakeMarket([] { return DataHandler::data.get(); }, catalogue);

        eng::GameObject* managers = eng::GameObject::create("Managers");
        managers->addComponent<CurrencyHandler>();
        sound = managers->addComponent<SoundHandler>();
        // One second of silence, 44100 samples at 44100 Hz: long enough for EffectPlaying to catch
        // a click just made.
        sound->mouseClickClip = eng::AudioClip::fromFloat("click", std::vector<float>(44100, 0.0f), 1, 44100);
        sound->oggettoComperatoClip =
            eng::AudioClip::fromFloat("buy", std::vector<float>(44100, 0.0f), 1, 44100);
        shop = managers->addComponent<ShopHandler>();
        shop->services = market;

        stands = ShopExposersHandler::Build(nullptr, 8, pictures)->getComponent<ShopExposersHandler>();
        ui = Computer(kLaptop);

        eng::GameObject* cam = eng::GameObject::create("Main Camera");
        cam->setTag("MainCamera");
        cam->transform().setPosition(glm::vec3(0, 1.6f, 2.5f));
        cam->transform().lookAt(kLaptop);
        camera = cam->addComponent<eng::Camera>();
        // Clears one bit, so the camera draws each layer except that of the shop cars.
        camera->cullingMask = ~(1u << ExposerHandler::kShopCarsLayer);
        frames(1);
    }

    void TearDown() override {
        // The scene goes first, so its components never outlive the record.
        eng::Runtime::reset();
        DataHandler::data.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            eng::Runtime::get().step(1.0 / 60.0);
    }
    // Adding a half rounds to the nearest frame: 1.1 s gives 66, where plain truncation could lose
    // one to floating-point error.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    /// A computer on the test's services; its bank counts the record alone.
    UIHandler* Computer(glm::vec3 at) {
        // The fakes are handed in right after building, before the next frame runs the computer's
        // start.
        UIHandler* pc = computer::BuildComputer(at, pictures);
        pc->playerView = std::make_shared<TestPlayer>(this);
        pc->services = network;
        pc->screens = screens;
        pc->accounts = RecordAccounts();
        return pc;
    }

    /// The click and purchase sounds share the effects source.
    bool EffectPlaying() const { return sound->gameSource->isPlaying(); }
    std::string LaptopMessage() const { return ui->laptopMessageHandler->PanelText(); }
};

// Copies the fields at each call and always reports a pose, so assigning playerPosition is enough
// to move the player.
inline bool ComputerTest::TestPlayer::PlayerPose(glm::vec3& p, glm::vec3& f) const {
    p = test->playerPosition;
    f = test->playerForward;
    return true;
}
