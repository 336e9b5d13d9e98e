/*
 * Fits out the town's dealership buildings and puts the further ones up for sale. Build goes
 * through the layout's dealerships and looks up named town points such as dealer2.exposer0,
 * hanging stands, tablets, doors, a computer and a reflection probe on each building; a stand,
 * computer or sale panel without its point is left out. The shop, the bank and the computer get
 * small adapters without state of their own, which ask the handlers on each call and so follow a
 * move to another building. After the buildings comes the manager, with one entry per building for
 * sale.
 */
#include "game/scenes/DealershipBuilder.h"

#include "engine/math/Mathf.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ReflectionProbe.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RawImage.h"
#include "game/content/GameArt.h"
#include "game/content/IconArt.h"
#include "game/content/TownBuilder.h"
#include "game/content/TownLayout.h"
#include "game/content/UiFactory.h"
#include "game/core/DataHandler.h"
#include "game/core/MessageHandler.h"
#include "game/dealership/CarDealerHandler.h"
#include "game/dealership/DealershipModelHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/dealership/InterationCanvasHandler.h"
#include "game/dealership/InventoryHandler.h"
#include "game/dealership/IpadHandler.h"
#include "game/dealership/SpecialDropHandler.h"
#include "game/market/CurrencyHandler.h"
#include "game/market/ShopHandler.h"
#include "game/ui/ComputerBuilder.h"
#include "game/ui/ComputerViewCamera.h"
#include "game/ui/MessagePanelAnimator.h"
#include "game/ui/UIHandler.h"

#include <algorithm>
#include <string>

namespace dealershipbuilder {
namespace {

using namespace uifactory;
using eng::ui::TextAnchor;

// The buildings for sale. Each next building is meant to be about an hour of play away:
// one stand selling a cheap car at the usual 25 % mark-up about every other bus run earns
// some 100-150 thousand an hour once it is upgraded to level 2; three stands of level 3
// cars earn several times that, hence the second price. Busier buildings get buses and
// market refreshes more often, so the extra stands have customers and cars to sell.
struct BuildingDef {
    const char* name;
    std::int32_t prize;
    std::int32_t busWaitTime;     // s
    std::int32_t shopRefreshTime; // min
};
// Building 1 is not in the sale table, so its bus interval in seconds and market refresh in
// minutes stand here; Build copies them to the manager.
constexpr std::int32_t kFirstBusWaitTime = 60, kFirstShopRefreshTime = 30;
// The order fixes the building numbers: Build gives entry 0 number 2 and entry 1 number 3, and
// these must match the numbers of the layout.
const BuildingDef kForSale[] = {
    {"Concessionaria del Viale", 120000, 50, 20},
    {"Grande Concessionaria della Piazza", 900000, 40, 15},
};

// What reaching each stand level costs (element 0 is a level-1 stand's value) and the
// colour the turntable takes, bright enough to tell levels apart across the showroom.
struct LevelDef {
    std::int32_t cost;
    glm::vec4 colour;
    float smoothness;
    bool glow;
};
// One row per level. The tablet's level page and LevelMaterials() both run over this table, so a
// new row adds a level to both at the same index.
const LevelDef kLevels[] = {
    {0, {0.55f, 0.57f, 0.60f, 1}, 0.3f, false},       // grey
    {15000, {0.72f, 0.42f, 0.18f, 1}, 0.55f, false},  // bronze
    {60000, {0.86f, 0.88f, 0.92f, 1}, 0.8f, false},   // silver
    {200000, {0.98f, 0.76f, 0.18f, 1}, 0.85f, false}, // gold
    {600000, {0.35f, 0.85f, 1.00f, 1}, 0.9f, true},   // glowing platinum
};

constexpr float kTurntableRadius = 2.7f;
constexpr glm::vec2 kTabletPixels{640, 440};
constexpr float kTabletPixelsPerUnit = 1100.0f;

// Builds the materials on the first call; later calls return a new vector holding the same
// material objects. Stands of one level therefore share a material, and changing its colour would
// show on each of them.
std::vector<std::shared_ptr<eng::Material>> LevelMaterials() {
    static std::vector<std::shared_ptr<eng::Material>> mats;
    if (mats.empty())
        for (const LevelDef& l : kLevels) {
            auto m = eng::Material::lit(l.colour, l.smoothness);
            if (l.glow) {
                m->kind = eng::MaterialKind::Emissive;
                m->emission = glm::vec3(l.colour) * 0.6f;
            }
            mats.push_back(m);
        }
    return mats;
}

eng::GameObject* Child(eng::GameObject* parent, const std::string& name) {
    return eng::GameObject::create(name, &parent->transform());
}

eng::MeshRenderer* AddMesh(eng::GameObject* go, std::shared_ptr<eng::Mesh> mesh,
                           std::shared_ptr<eng::Material> m) {
    auto* r = go->addComponent<eng::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->setMaterial(std::move(m));
    return r;
}

// The message bar of a tablet, dropping in over the top of its screen.
MessageHandler* AddMessageBar(eng::GameObject* root) {
    auto* msg = Rect(root, "Messages", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -6}, {600, 70});
    auto* group = msg->gameObject()->addComponent<eng::ui::CanvasGroup>();
    group->alpha = 0;
    AddImage(msg, glm::vec4(1, 1, 1, 0.96f), GameArt::Panel(), true)->setRaycastTarget(false);
    auto* icon = Rect(msg->gameObject(), "Icon", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {10, 0}, {50, 50});
    auto* iconImage = AddImage(icon, glm::vec4(1), GameArt::SenderIcon(0));
    iconImage->setRaycastTarget(false);
    auto* textRect = Rect(msg->gameObject(), "Text", {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    // The icon ends at 10 + 50 = 60 pixels, so text from 70 leaves a gap of 10; the right edge
    // stays 12 and the top and bottom 6 inside the bar.
    textRect->setOffsetMin({70, 6});
    textRect->setOffsetMax({-12, -6});
    auto* anim = msg->gameObject()->addComponent<eng::Animator>();
    auto* look = msg->gameObject()->addComponent<MessagePanelAnimator>();
    look->animator = anim;
    look->group = group;
    look->panel = msg;
    look->shownPosition = {0, -6};
    look->dropDistance = 20;
    auto* handler = msg->gameObject()->addComponent<MessageHandler>();
    handler->panelAnimator = anim;
    handler->testoMessaggio = AddText(textRect, "", 24, colors::text, TextAnchor::MiddleLeft, true);
    handler->iconaMessaggio = iconImage;
    for (const eng::Color32& c : MessageTypeColors())
        handler->coloriAvvisi.push_back(c);
    handler->iconeMittenti = GameArt::SenderIcons();
    return handler;
}

// Used twice: as the inactive first child of each grid and as the prefab the tablet gets for its
// cells. Its size is the same 72 by 36 as the grid's cells.
eng::Prefab GridCell() {
    return eng::Prefab{"Cella", [] {
                           auto* go = eng::GameObject::create("Cella");
                           auto* r = go->addComponent<eng::ui::RectTransform>();
                           r->setSizeDelta({72, 36});
                           AddImage(r, glm::vec4(1))->setRaycastTarget(false);
                           return go;
                       }};
}

// A row of car pictures laid out by a grid; child 0 is the inactive cell template.
eng::GameObject* CarGrid(eng::GameObject* parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
    auto* r = Rect(parent, name, {0, 1}, {0, 1}, {0, 1}, pos, size);
    auto* grid = r->gameObject()->addComponent<eng::ui::GridLayoutGroup>();
    // Six cells with gaps take 6 * 72 + 5 * 6 = 462 pixels, so they fit the 520 wide level rows,
    // while a seventh would need 540.
    grid->cellSize = {72, 36};
    grid->spacing = {6, 4};
    eng::GameObject* templ = eng::instantiate(GridCell(), &r->transform());
    templ->setActive(false);
    return r->gameObject();
}

// The tablet's screen: the car page, the level page and the upgrade confirmation.
IpadHandler* BuildTabletScreen(eng::GameObject* model,
                               const std::vector<std::shared_ptr<eng::Texture>>& pictures) {
    eng::ui::Canvas* canvas = WorldCanvas("Schermo", kTabletPixels, kTabletPixelsPerUnit);
    eng::GameObject* root = canvas->gameObject();
    root->transform().setParent(&model->transform(), false);
    // Half of the body's 0.03 depth is 0.015, so the canvas sits 0.003 in front of its face and
    // the two do not flicker through each other.
    root->transform().setLocalPosition({0, 0, 0.018f});
    // A world canvas reads looking along its +z, so the half turn makes it readable from the
    // model's +z side.
    root->transform().setLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
    canvas->setEnabled(false);
    auto* ipad = root->addComponent<IpadHandler>();
    ipad->rendererTextures = pictures;
    ipad->gridCellPrefab = GridCell();
    AddImage(Fill(root, "Sfondo"), glm::vec4(0.10f, 0.12f, 0.17f, 1))->setRaycastTarget(false);

    // The car on the stand.
    auto* car = Fill(root, "PaginaAuto")->gameObject();
    ipad->exposerCarPanel = car;
    AddText(Rect(car, "Titolo", {0, 1}, {1, 1}, {0.5f, 1}, {0, -12}, {-40, 44}), "In vendita", 30,
            colors::text, TextAnchor::MiddleCenter, true);
    auto* pic = Rect(car, "Foto", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -60}, {352, 220});
    ipad->carImage = pic->gameObject()->addComponent<eng::ui::RawImage>();
    ipad->carCostText = AddText(Rect(car, "Prezzo", {0, 0}, {0.5f, 0}, {0, 0}, {24, 96}, {0, 50}), "", 34,
                                colors::good, TextAnchor::MiddleLeft, true);
    ipad->chanceCarBoughtText =
        AddText(Rect(car, "Probabilita", {0.5f, 0}, {1, 0}, {1, 0}, {-24, 96}, {0, 50}), "", 28,
                colors::textMuted, TextAnchor::MiddleRight);
    ipad->ritiraInInventarioBTN =
        AddButton(Rect(car, "Ritira", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 18}, {420, 64}),
                  "Ritira in inventario", 28, colors::accent, colors::textDark, GameArt::Button());

    // The empty stand: its level, what each level shows and the upgrade.
    auto* info = Fill(root, "PaginaLivello")->gameObject();
    // Covers the same area as the car page. Both are left active here, and only the confirmation
    // is hidden, so the choice between them has to be made after building.
    ipad->exposerInfoPanel = info;
    ipad->dealershipExposerLevelText =
        AddText(Rect(info, "Livello", {0, 1}, {1, 1}, {0.5f, 1}, {0, -12}, {-40, 44}), "", 32, colors::text,
                TextAnchor::MiddleCenter, true);
    const auto materials = LevelMaterials();
    for (size_t k = 0; k < std::size(kLevels); ++k) {
        // Rows step down by 48 pixels: -66, -114, -162, -210, -258. The fifth ends at 298, above
        // the buttons, whose top is at 440 - 18 - 64 = 358; a sixth row would end at 346 and a
        // seventh would run into them.
        const float y = -66.0f - static_cast<float>(k) * 48.0f;
        AddText(Rect(info, "Lv" + std::to_string(k + 1), {0, 1}, {0, 1}, {0, 1}, {20, y}, {80, 40}),
                "Lv. " + std::to_string(k + 1), 22, kLevels[k].colour, TextAnchor::MiddleLeft, true);
        IpadHandler::ExposerLevels level;
        level.levelCost = kLevels[k].cost;
        level.levelMaterial = materials[k];
        level.gridLayoutLevel = CarGrid(info, "Griglia" + std::to_string(k + 1), {100, y + 2}, {520, 40});
        ipad->exposerLevels.push_back(level);
    }
    auto* upgrade = AddButton(Rect(info, "Potenzia", {0, 0}, {0, 0}, {0, 0}, {24, 18}, {300, 64}), "Potenzia",
                              28, colors::accent, colors::textDark, GameArt::Button());
    ipad->dealershipExposerLevelUpgraderBTN = upgrade;
    // Reads the label back from the button, relying on AddButton to make it child 0; a change of
    // that order there would break this line.
    ipad->dealershipExposerLevelUpgraderText =
        upgrade->gameObject()->transform().getChild(0)->gameObject()->getComponent<eng::ui::Text>();
    auto* costPanel = Rect(info, "Costo", {1, 0}, {1, 0}, {1, 0}, {-24, 18}, {270, 64});
    AddImage(costPanel, glm::vec4(0, 0, 0, 0.35f))->setRaycastTarget(false);
    ipad->dealershipExposerLevelUpgraderCostPanel = costPanel->gameObject();
    ipad->dealershipExposerLevelUpgraderCostText = AddText(Fill(costPanel->gameObject(), "Testo", 6), "", 30,
                                                           colors::good, TextAnchor::MiddleCenter, true);

    // The upgrade confirmation over everything else.
    auto* confirm = Fill(root, "ConfermaPotenziamento")->gameObject();
    // Unlike the other backgrounds this picture keeps its raycast setting, so it can catch taps
    // before they reach the buttons of the page behind it.
    AddImage(confirm->getComponent<eng::ui::RectTransform>(), glm::vec4(0.06f, 0.07f, 0.10f, 0.98f));
    ipad->upgradeConfirmPanel = confirm;
    ipad->upgradeLevelText = AddText(Rect(confirm, "Livelli", {0, 1}, {1, 1}, {0.5f, 1}, {0, -16}, {-40, 50}),
                                     "", 32, colors::text, TextAnchor::MiddleCenter, true);
    AddText(Rect(confirm, "Sblocca", {0, 1}, {1, 1}, {0.5f, 1}, {0, -74}, {-40, 34}), "Potrai esporre:", 24,
            colors::textMuted, TextAnchor::MiddleCenter);
    ipad->targetCarsToUnlockGrid = CarGrid(confirm, "AutoSbloccate", {40, -118}, {560, 90});
    ipad->upgradeCostText = AddText(Rect(confirm, "Costo", {0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {-40, 50}),
                                    "", 36, colors::good, TextAnchor::MiddleCenter, true);
    ipad->confirmUpgradeBTN =
        AddButton(Rect(confirm, "Conferma", {0.5f, 0}, {0.5f, 0}, {1, 0}, {-10, 18}, {250, 64}), "Conferma",
                  28, colors::good, colors::textDark, GameArt::Button());
    ipad->rejectUpgradeBTN =
        AddButton(Rect(confirm, "Annulla", {0.5f, 0}, {0.5f, 0}, {0, 0}, {10, 18}, {250, 64}), "Annulla", 28,
                  colors::bad, colors::text, GameArt::Button());
    confirm->setActive(false);
    // Added after the pages, so in child order it comes last and is drawn over them, the
    // confirmation included.
    ipad->messageHandler = AddMessageBar(root);
    return ipad;
}

// A building's sale panel: its name and price over a buy button, facing the player.
void BuildSalePanel(eng::GameObject* at, DealershipModelHandler* manager,
                    DealershipModelHandler::DealershipShopStruct& d, std::int32_t number) {
    eng::ui::Canvas* canvas = WorldCanvas("PannelloVendita", {700, 420}, 350.0f);
    eng::GameObject* root = canvas->gameObject();
    root->transform().setParent(&at->transform(), false);
    auto* handler = root->addComponent<InterationCanvasHandler>();
    // The entry is still the caller's local one, so the handler and the texts must be stored in it
    // before Build moves it into the manager's list.
    d.interationHandler = handler;
    AddImage(Fill(root, "Sfondo"), glm::vec4(1, 1, 1, 0.95f), GameArt::Panel(), true)
        ->setRaycastTarget(false);
    AddText(Rect(root, "InVendita", {0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {-60, 50}), "In vendita", 34,
            colors::textMuted, TextAnchor::MiddleCenter, true);
    d.nameText = AddText(Rect(root, "Nome", {0, 1}, {1, 1}, {0.5f, 1}, {0, -80}, {-60, 110}), d.name, 42,
                         colors::text, TextAnchor::MiddleCenter, true);
    d.priceText = AddText(Rect(root, "Prezzo", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, -40}, {-60, 70}), "",
                          54, colors::good, TextAnchor::MiddleCenter, true);
    auto* buy = AddButton(Rect(root, "Compra", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 30}, {380, 84}), "Compra",
                          40, colors::accent, colors::textDark, GameArt::Button());
    // The listener keeps a Ref and a number and not the entry, which is moved away after this
    // call; a click does nothing once the manager is gone.
    eng::Ref<DealershipModelHandler> ref(manager);
    buy->onClick.addListener([ref, number] {
        if (ref) ref->BuyDealership(number);
    });
}

// Holds no state, so each question is answered by the dealer handler current at that moment.
// Without one the highest level is -1 and the value on show is 0.
class ActiveStock final : public DealershipStock {
  public:
    std::int32_t HighestExposerLevel() override {
        return CarDealerHandler::SINGLETON
                   ? CarDealerHandler::SINGLETON->GetHighestLevelExposerInDealership(false)
                   : -1;
    }
    std::int32_t UsableInventoryValue() override {
        return InventoryHandler::GetInventoryValueOfCarsThatCanBeUsed();
    }
    std::int32_t CarsOnExposureValue() override {
        return CarDealerHandler::SINGLETON ? CarDealerHandler::SINGLETON->GetCarsOnExposureValue() : 0;
    }
};

} // namespace

std::shared_ptr<DealershipStock> ActiveDealershipStock() {
    return std::make_shared<ActiveStock>();
}

namespace {

// The bank reads the building in use.
class AccountsOfTheBuilding final : public DealershipAccounts {
  public:
    std::int32_t InventoryValue() const override { return InventoryHandler::GetInventoryValue(); }
    std::int32_t CarsOnExposureValue() const override {
        return CarDealerHandler::SINGLETON ? CarDealerHandler::SINGLETON->GetCarsOnExposureValue() : 0;
    }
    std::int32_t ExposersValue() const override {
        return CarDealerHandler::SINGLETON ? CarDealerHandler::SINGLETON->GetExposersValue() : 0;
    }
    std::int32_t DealershipValue() const override {
        return DealershipModelHandler::SINGLETON ? DealershipModelHandler::SINGLETON->GetDealershipValue()
                                                 : 0;
    }
    // Adds money, inventory, cars on show, stands and building in 64 bits and clamps at the end,
    // because parts that fit 32 bits may not fit together: 1.5 billion twice is 3 billion, over
    // the limit of 2,147,483,647. A handler that is absent adds nothing.
    std::int32_t TotalValue() const override {
        std::int64_t sum = CurrencyHandler::SINGLETON ? CurrencyHandler::SINGLETON->GetMoneys() : 0;
        sum += InventoryHandler::GetInventoryValue();
        if (CarDealerHandler* dealer = CarDealerHandler::SINGLETON.get())
            sum += static_cast<std::int64_t>(dealer->GetCarsOnExposureValue()) + dealer->GetExposersValue();
        if (DealershipModelHandler::SINGLETON) sum += DealershipModelHandler::SINGLETON->GetDealershipValue();
        return eng::math::clampToInt32(sum);
    }
};

// The inventory and the reward wheel of the scene.
class ScreensOfTheBuilding final : public ComputerScreens {
  public:
    // The message handler is passed on at each opening, since a move to another building brings
    // another computer. It is set before the reset, so the inventory already has the current one
    // when its start page opens.
    void OpenInventory() override {
        if (InventoryHandler* inventory = InventoryHandler::SINGLETON.get()) {
            if (UIHandler::SINGLETON)
                inventory->laptopMessageHandler = UIHandler::SINGLETON->laptopMessageHandler;
            inventory->ResetInventoryToStartPage();
        }
    }
    void DeployInventoryItem() override {
        if (InventoryHandler::SINGLETON) InventoryHandler::SINGLETON->HandleItemDeployment();
    }
    void ShowRewardWheel(bool on) override {
        if (SpecialDropHandler::SINGLETON) SpecialDropHandler::SINGLETON->TogglePanel(on);
    }
    bool RewardWheelShown() const override {
        return SpecialDropHandler::SINGLETON && SpecialDropHandler::SINGLETON->IsPanelShown();
    }
};

} // namespace

std::shared_ptr<const DealershipAccounts> AccountsInUse() {
    return std::make_shared<AccountsOfTheBuilding>();
}

std::shared_ptr<ComputerScreens> ScreensInUse() {
    return std::make_shared<ScreensOfTheBuilding>();
}

// A stand on exposer point `exposer`: the turntable (child 0) gets the level disc, then
// a fixed plinth and the tablet on its post, three levels below the stand.
ExposerHandler* BuildStand(eng::GameObject* exposer, const TownPoint* tabletPoint,
                           const std::vector<std::shared_ptr<eng::Texture>>& pictures) {
    eng::Transform& t = exposer->transform();
    eng::GameObject* table = t.getChild(0)->gameObject();
    // Built once and shared by the stands. Combining a single part bakes the small lift into the
    // vertices, so the turntable's own transform stays free to turn.
    static const auto disc = [] {
        auto unit = eng::Mesh::cylinder(kTurntableRadius, 0.06f, 40);
        return eng::Mesh::combine(
            {{unit, glm::translate(glm::mat4(1), glm::vec3(0, 0.01f, 0)), glm::vec4(1)}});
    }();
    AddMesh(table, disc, LevelMaterials()[0]);
    auto* handler = exposer->addComponent<ExposerHandler>();
    handler->exposureTransform = table;

    eng::GameObject* base = Child(exposer, "Basamento");
    // 0.15 wider than the disc, so a radius of 2.85 leaves a rim that stays still while the disc
    // turns; it hangs on the exposer and not on the turntable.
    static const auto plinth = [] {
        auto unit = eng::Mesh::cylinder(kTurntableRadius + 0.15f, 0.03f, 40);
        return eng::Mesh::combine(
            {{unit, glm::translate(glm::mat4(1), glm::vec3(0, 0.0f, 0)), glm::vec4(1)}});
    }();
    base->transform().setLocalPosition(glm::vec3(0));
    AddMesh(base, plinth, eng::Material::lit({0.16f, 0.17f, 0.19f, 1}, 0.6f));

    // No tablet point gives a stand without a tablet; Build then records a null handler for it.
    if (tabletPoint) {
        eng::GameObject* post = Child(exposer, "SupportoTablet");
        post->transform().setPosition(tabletPoint->position);
        // The screen is on the model's +z side, so the added half turn makes it face against the
        // point's yaw: yaw 0 turns the post by 180 and the screen looks along -z.
        post->transform().setEulerAngles({0, tabletPoint->yaw + 180.0f, 0});
        eng::GameObject* model = Child(post, "Tablet");
        model->transform().setLocalPosition({0, 1.12f, 0});
        // Tips the +z side upward by 25 degrees, so the screen leans back toward the eyes of
        // someone standing in front.
        model->transform().setLocalEulerAngles({-25, 0, 0});
        AddMesh(model, eng::Mesh::box({0.68f, 0.48f, 0.03f}),
                eng::Material::lit({0.08f, 0.08f, 0.09f, 1}, 0.7f));
        BuildTabletScreen(model, pictures);
    }
    return handler;
}

// Makes the shared inventory, then fits out each building, and last adds the manager and the sale
// entries. A null shop is passed over, and with computers false no computer is built.
DealershipModelHandler* Build(const TownLayout& layout, TownScene& town, ShopHandler* shop,
                              const std::vector<std::shared_ptr<eng::Texture>>& pictures, bool computers) {
    if (shop) shop->dealership = ActiveDealershipStock();
    eng::GameObject::create("Inventario")->addComponent<InventoryHandler>();
    for (const TownDealership& def : layout.dealerships) {
        // Dealership numbers count from 1 and index town.buildings less one: with 3 buildings
        // number 3 reads index 2, while 0 and 4 are skipped.
        if (def.number < 1 || def.number > static_cast<int>(town.buildings.size())) continue;
        eng::GameObject* building = town.buildings[static_cast<size_t>(def.number - 1)];
        const std::string n = "dealer" + std::to_string(def.number);
        auto* dealer = building->addComponent<CarDealerHandler>();
        for (int i = 0; i < def.exposers; ++i) {
            const std::string en = n + ".exposer" + std::to_string(i);
            auto it = town.points.find(en);
            if (it == town.points.end()) continue;
            ExposerHandler* stand =
                BuildStand(it->second, layout.findPoint(n + ".tablet" + std::to_string(i)), pictures);
            dealer->carDealerExposers.push_back(stand);
            IpadHandler* tablet = stand->gameObject()->getComponentInChildren<IpadHandler>(true);
            // Pushed for each stand, with a tablet or without, so that carDealerHandlers and
            // carDealerExposers keep the same index for the same stand.
            dealer->carDealerHandlers.push_back(tablet);
        }
        // The doors of the layout and of the town are parallel lists, matched by index up to the
        // end of the shorter one.
        for (size_t k = 0; k < layout.doors.size() && k < town.doors.size(); ++k) {
            const TownDoor& door = layout.doors[k];
            if (door.dealership != def.number) continue;
            CarDealerHandler::DoorInfo info;
            info.door = town.doors[k];
            eng::Transform* parent = town.doors[k]->transform().parent();
            // The layout gives door positions in world space, while the stored ones are relative
            // to the door's parent. With an unrotated parent at x = 10, a door closed at x = 12 is
            // stored as 2; a door without a parent keeps its world position.
            const glm::mat4 toLocal = parent ? glm::inverse(parent->localToWorldMatrix()) : glm::mat4(1);
            info.closedPos = glm::vec3(toLocal * glm::vec4(door.closedPos, 1));
            info.openPos = glm::vec3(toLocal * glm::vec4(door.openPos, 1));
            // Both poses have the same rotation, so the door slides and does not swing.
            info.closedRot = info.openRot = glm::vec3(0, door.yaw, 0);
            dealer->doorInfos.push_back(info);
        }
        // The name is counted first because reading a missing key with [] would add an empty point
        // to the map.
        if (computers)
            if (eng::GameObject* laptop =
                    town.points.count(n + ".laptop") ? town.points[n + ".laptop"] : nullptr) {
                // A desk monitor big enough to read and tap from where the player stands.
                constexpr float kMonitorScale = 1.9f;
                const glm::vec3 at = laptop->transform().position();
                UIHandler* pc = computer::BuildComputer(at, pictures);
                pc->accounts = AccountsInUse();
                pc->screens = ScreensInUse();
                if (eng::Transform* monitor = pc->transform().parent()) {
                    monitor->setLocalScale(glm::vec3(kMonitorScale));
                    // The 0.17 grows with the scale and the 0.12 does not: 0.17 * 1.9 + 0.12 =
                    // 0.443 above the laptop point.
                    monitor->setPosition(at + glm::vec3(0, 0.17f * kMonitorScale + 0.12f, 0));
                    // Parented last and with the world pose kept, so the building's own transform
                    // does not alter the size and place just set.
                    monitor->setParent(&building->transform(), true);
                    eng::GameObject* foot = Child(building, "MonitorStand");
                    foot->transform().setPosition(at + glm::vec3(0, 0.06f, -0.05f));
                    AddMesh(foot, eng::Mesh::box({0.08f, 0.16f, 0.08f}),
                            eng::Material::lit({0.2f, 0.2f, 0.22f, 1}, 0.6f));
                }
                eng::GameObject* view = Child(building, "ComputerView");
                view->addComponent<ComputerViewCamera>()->computer = pc;
            }
        // The showroom's reflections for the paint of the cars on display; the game manager
        // re-renders it when the cars change.
        eng::GameObject* probeObject = Child(building, "Riflessi");
        const glm::vec2 mid = def.footprint.center();
        probeObject->transform().setPosition({mid.x, TownLayout::kFloorHeight + 1.6f, mid.y});
        auto* probe = probeObject->addComponent<eng::ReflectionProbe>();
        probe->size = {def.footprint.maxX - def.footprint.minX, 8.0f,
                       def.footprint.maxZ - def.footprint.minZ};
        // All layers but one: the bit of the shop cars is cleared, so objects on that layer do not
        // appear in the reflections.
        probe->cullingMask = ~(1u << ExposerHandler::kShopCarsLayer);
    }

    auto* manager = town.dealerships->addComponent<DealershipModelHandler>();
    // After a move the old building's computer goes; the new one took over when its
    // building was first shown.
    eng::Ref<DealershipModelHandler> managerRef(manager);
    DealershipModelHandler::OnDealershipChanged.add(manager, 0, [managerRef] {
        if (!managerRef || !DataHandler::data) return;
        // Goes over the buildings below the current one: for current 3 these are 1 and 2. One
        // whose computer is already gone is passed over, and destroying the monitor takes the
        // UIHandler below it along.
        for (std::int32_t n = 1; n < DataHandler::data->currentDealership; ++n)
            if (eng::GameObject* old = managerRef->Building(n))
                if (auto* pc = old->getComponentInChildren<UIHandler>(true))
                    if (eng::Transform* monitor = pc->transform().parent())
                        eng::destroy(monitor->gameObject());
    });
    manager->firstBusWaitTime = kFirstBusWaitTime;
    manager->firstShopRefreshTime = kFirstShopRefreshTime;
    for (size_t k = 0; k < std::size(kForSale); ++k) {
        const std::int32_t number = static_cast<std::int32_t>(k) + 2;
        const TownDealership* def = layout.dealership(number);
        DealershipModelHandler::DealershipShopStruct d;
        // A building for sale that the layout does not have still gets an entry, counted as one
        // stand.
        d.exposersQuantity = def ? def->exposers : 1;
        d.prize = kForSale[k].prize;
        d.name = kForSale[k].name;
        d.concessIndex = number;
        d.busWaitTime = kForSale[k].busWaitTime;
        d.shopRefreshTime = kForSale[k].shopRefreshTime;
        const std::string n = "dealer" + std::to_string(number);
        // Without this point the building has no panel but stays in the list, so entry k keeps
        // belonging to building k + 2.
        if (auto it = town.points.find(n + ".salePanel"); it != town.points.end()) {
            d.interactableObject = it->second;
            BuildSalePanel(it->second, manager, d, number);
        }
        if (auto it = town.points.find(n + ".view"); it != town.points.end())
            d.dealershipViewPosition = it->second;
        manager->availableDealerships.push_back(std::move(d));
    }
    return manager;
}

} // namespace dealershipbuilder
