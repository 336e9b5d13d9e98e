#pragma once
// A dealership reduced to its stands: buildings made of real stands and tablets (the
// scene's own builder), the market with a small catalogue, the wallet, the sound desk,
// the market's stands and a save store writing to a temporary folder, so a test can
// read back what was saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Transform.h"
#include "game/content/TownLayout.h"
#include "game/core/CarScripObj.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/CarDealerHandler.h"
#include "game/dealership/DealershipModelHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/dealership/IpadHandler.h"
#include "game/dealership/ShopExposersHandler.h"
#include "game/market/CurrencyHandler.h"
#include "game/market/ShopHandler.h"
#include "game/scenes/DealershipBuilder.h"
#include "game/ui/UIHandler.h"
#include "tests/testsupport/MarketServicesFake.h"

class DealerTest : public ::testing::Test {
  protected:
    std::filesystem::path root;
    std::vector<CarScripObj> catalogue;
    std::vector<std::shared_ptr<eng::Texture>> pictures;
    std::shared_ptr<testsupport::MarketServicesFake> market;
    DataHandler* store = nullptr;
    ShopHandler* shop = nullptr;
    ShopExposersHandler* stands = nullptr;
    eng::GameObject* buildings = nullptr; ///< parent of the buildings, as in the town

    GameData& data() { return *DataHandler::data; }
    /// What the save file holds now.
    GameData Saved() const {
        auto saved = store->LoadGame();
        EXPECT_TRUE(saved.has_value());
        return saved ? *saved : GameData{};
    }

    static CarScripObj Model(std::int32_t index, std::int32_t price, std::int32_t level) {
        CarScripObj c;
        c.carIndex = index;
        c.carPrice = price;
        c.carLevel = level;
        c.carDate = 2010;
        c.carName = "Modello" + std::to_string(index);
        c.style = "sedan";
        c.length = 4.0f;
        c.width = 1.8f;
        c.height = 1.4f;
        return c;
    }
    /// A car of model `model` (its level is the model's).
    static CarGeneratedItem Car(std::int32_t model, std::int32_t price, std::int32_t km = 1000,
                                std::int32_t chance = 60, std::int32_t interest = 25) {
        return CarGeneratedItem(model, km, price, chance, interest, CarColor{200, 30, 40, 255});
    }

    void SetUp() override {
        eng::Runtime::reset();
        eng::RenderSystem::install();
        DataHandler::ForgetRecord();
        root = std::filesystem::temp_directory_path() / ("autosalone-dealer-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        eng::Paths::setPersistentDataPath(root);

        // The save store makes a fresh record and its file; the test then shapes the record.
        store = eng::GameObject::create("Store")->addComponent<DataHandler>();
        store->hash = "chiave di prova";
        store->GetUserData();
        frames(2);
        data().hasToTutorial = false;
        data().moneyInWallet = 20000;
        data().realtimeReflections = false;

        // Models of levels 1, 2, 3 and 4.
        catalogue = {Model(1, 8000, 1), Model(2, 20000, 2), Model(3, 50000, 3), Model(4, 120000, 4)};
        market = testsupport::FakeMarket([] { return DataHandler::data.get(); }, catalogue);

        eng::GameObject* managers = eng::GameObject::create("Managers");
        managers->addComponent<CurrencyHandler>();
        managers->addComponent<SoundHandler>();
        shop = managers->addComponent<ShopHandler>();
        shop->services = market;
        shop->dealership = dealershipbuilder::ActiveDealershipStock();
        stands = ShopExposersHandler::Build(nullptr, 8, pictures)->getComponent<ShopExposersHandler>();
        buildings = eng::GameObject::create("Concessionarie");
        frames(1);
    }

    void TearDown() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        std::filesystem::remove_all(root);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            eng::Runtime::get().step(1.0 / 60.0);
    }

    /// A building (the next child of `buildings`) with `count` stands in a row, each with
    /// its tablet; not yet activated.
    CarDealerHandler* MakeBuilding(int count) {
        const int number = buildings->transform().childCount() + 1;
        eng::GameObject* b =
            eng::GameObject::create("Concessionaria " + std::to_string(number), &buildings->transform());
        eng::GameObject::create("arrivo", &b->transform())
            ->transform()
            .setPosition({float(number) * 50, 0, -5});
        eng::GameObject::create("Interno", &b->transform());
        auto* dealer = b->addComponent<CarDealerHandler>();
        for (int i = 0; i < count; ++i) {
            const glm::vec3 at(float(number) * 50, 0, float(i) * 8);
            eng::GameObject* e = eng::GameObject::create("exposer" + std::to_string(i), &b->transform());
            e->transform().setPosition(at);
            eng::GameObject::create("Piattaforma", &e->transform())->transform().setPosition(at);
            eng::GameObject::create("stand", &e->transform())
                ->transform()
                .setPosition(at + glm::vec3(3, 0, -1.6f));
            const TownPoint tablet{"tablet", at + glm::vec3(2.9f, 0, 2.3f), -90};
            ExposerHandler* stand = dealershipbuilder::BuildStand(e, &tablet, pictures);
            stand->carModels = &BoxCarModels();
            dealer->carDealerExposers.push_back(stand);
            dealer->carDealerHandlers.push_back(e->getComponentInChildren<IpadHandler>(true));
        }
        return dealer;
    }

    /// One active building whose stands have these levels.
    CarDealerHandler* MakeDealer(std::vector<std::int32_t> levels) {
        data().dealershipExposersLevels = levels;
        CarDealerHandler* dealer = MakeBuilding(static_cast<int>(levels.size()));
        dealer->ActivateDealership();
        frames(2);
        return dealer;
    }
};
