/*
 * Runs the in-game computer: once a second it decides whether the player is using it, and it fills
 * the bank, market and settings widgets from the record and the shop. start wires the buttons and
 * subscribes to market, money, inventory and picture events; onDestroy takes those subscriptions
 * back. Network access, dealership values and dealership screens come in as interfaces, with
 * fallbacks when none is handed in. Market rows are children of the scroll content, where child 0
 * is reserved, so offer k sits in child k + 1.
 */
#include "game/ui/UIHandler.h"
#include "game/dealership/SpecialDropHandler.h"

#include <cmath>
#include <cstdlib>

#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/core/MessageHandler.h"
#include "game/core/MoneyText.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/InventoryHandler.h"
#include "game/driving/PlayerController.h"
#include "game/market/CurrencyHandler.h"
#include "game/market/ShopHandler.h"
#include "game/online/InternetHandler.h"
#include "game/ui/SettingsController.h"
#include "game/ui/SettingsScreen.h"

eng::Ref<UIHandler> UIHandler::SINGLETON;

namespace {

// Declared ahead because FromRecord calls it; the definition follows in the second unnamed
// namespace.
std::int32_t Sum(const std::vector<CarGeneratedItem>& cars);

// Fetches the record at each call instead of keeping a pointer, so a record that is replaced is
// picked up. Stands and building count as zero here, and the total comes from the shop, so it need
// not equal the sum of the other four.
struct FromRecord final : DealershipAccounts {
    static const GameData* Data() { return DataHandler::data.get(); }
    std::int32_t InventoryValue() const override { return Data() ? Sum(Data()->carsInInventory) : 0; }
    std::int32_t CarsOnExposureValue() const override { return Data() ? Sum(Data()->carsOnExposure) : 0; }
    std::int32_t ExposersValue() const override { return 0; }
    std::int32_t DealershipValue() const override { return 0; }
    std::int32_t TotalValue() const override {
        return ShopHandler::SINGLETON ? ShopHandler::SINGLETON->GetDealershipIncome() : 0;
    }
};

// Reports the reward wheel as not shown, so UpdateState can still draw for the special button when
// no screens are handed in.
struct NoScreens final : ComputerScreens {
    void OpenInventory() override {}
    void DeployInventoryItem() override {}
    void ShowRewardWheel(bool) override {}
    bool RewardWheelShown() const override { return false; }
};

struct GameServices final : ComputerServices {
    bool InternetReachable() override {
        InternetHandler* net = InternetHandler::SINGLETON.get();
        return net && net->InternetReachable(); // no network component, no network
    }
    bool RequestPicture(const std::string& path, bool savePath) override {
        InternetHandler* net = InternetHandler::SINGLETON.get();
        if (!net) return false;
        // The coroutine belongs to the network component, not to this screen. The true below means
        // that a request went out; the picture or its error arrives later through OnTextureGot.
        net->startCoroutine(net->GetTexture(path, savePath));
        return true;
    }
    std::int32_t RandomInt(std::int32_t a, std::int32_t b) override { return eng::Random::range(a, b); }
};

struct NullServices final : ComputerServices {
    bool InternetReachable() override { return false; }
    bool RequestPicture(const std::string&, bool) override { return false; }
    // Returns the lower bound, which UpdateState would take for a winning draw. It does not get
    // that far with this service, because the missing network is tested first.
    std::int32_t RandomInt(std::int32_t a, std::int32_t) override { return a; }
};

// The handed-in service, or a shared null one; a missing service is a wiring fault of the
// scene, so it is logged, once per computer, instead of quietly doing less.
template <class T, class Null>
T& OrNull(const std::shared_ptr<T>& given, bool& warned, const char* what, Null makeNull) {
    if (given) return *given;
    if (!warned) {
        warned = true;
        eng::logError("UIHandler: no ", what, " handed in; the computer runs on the null ones");
    }
    // Each service type gets its own static, made the first time it is needed and shared by later
    // callers, so the returned reference stays valid.
    static const std::shared_ptr<T> null = makeNull();
    return *null;
}

} // namespace

std::shared_ptr<const DealershipAccounts> RecordAccounts() {
    return std::make_shared<FromRecord>();
}

std::shared_ptr<ComputerScreens> NoComputerScreens() {
    return std::make_shared<NoScreens>();
}

std::shared_ptr<ComputerServices> GameComputerServices() {
    return std::make_shared<GameServices>();
}

std::shared_ptr<ComputerServices> NullComputerServices() {
    return std::make_shared<NullServices>();
}

ComputerServices& UIHandler::Services() const {
    // Flag 0 belongs to the services, 1 to the accounts and 2 to the screens. A shared flag would
    // silence the second missing one.
    return OrNull(services, missingWarned_[0], "services", NullComputerServices);
}

const DealershipAccounts& UIHandler::Accounts() const {
    return OrNull(accounts, missingWarned_[1], "dealership accounts", RecordAccounts);
}

ComputerScreens& UIHandler::Screens() const {
    return OrNull(screens, missingWarned_[2], "dealership screens", NoComputerScreens);
}

std::shared_ptr<const PlayerView> ScenePlayerView() {
    struct Scene final : PlayerView {
        bool PlayerPose(glm::vec3& position, glm::vec3& forward) const override {
            const PlayerController* player = PlayerController::SINGLETON.get();
            // Without a player both outputs stay untouched, so the caller must test the result
            // before using them.
            if (!player) return false;
            position = player->transform().position();
            const eng::Camera* view = eng::Camera::main();
            // The camera gives the direction the player looks in; the body's own forward stands in
            // when there is no main camera.
            forward = view ? view->transform().forward() : player->transform().forward();
            return true;
        }
    };
    static const auto scene = std::make_shared<const Scene>();
    return scene;
}

namespace {

glm::vec4 ToVec(eng::Color32 c) {
    const eng::Color f = eng::toColor(c);
    return {f.r, f.g, f.b, f.a};
}

void Click() {
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMouseClip();
}

GameData* Record() {
    return DataHandler::data.get();
}

std::int32_t Sum(const std::vector<CarGeneratedItem>& cars) {
    // Added up in 64 bits and limited at the end: two cars at 1,500,000,000 give 2,147,483,647
    // instead of wrapping to a negative number.
    std::int64_t s = 0;
    for (const CarGeneratedItem& c : cars)
        s += c.price;
    return eng::math::clampToInt32(s);
}

template <class T> T* Find(eng::GameObject* row, const char* path) {
    // A missing row, child or component gives null alike, so callers need one test and simply skip
    // that widget.
    if (!row) return nullptr;
    eng::Transform* t = row->transform().find(path);
    return t ? t->gameObject()->getComponent<T>() : nullptr;
}

bool StartsWith(const std::string& s, const char* prefix) {
    // Searching backwards from position 0 can match only at the start, so the rest of the string
    // is not scanned.
    return s.rfind(prefix, 0) == 0;
}

bool EndsWith(const std::string& s, const char* suffix) {
    const std::string x(suffix);
    // The length is compared first because the unsigned subtraction would wrap for a string
    // shorter than the suffix.
    return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

} // namespace

void UIHandler::awake() {
    SINGLETON = this;
    // Subscribed already in awake, while the other events wait for start, when the widgets get
    // their first values.
    SpecialDropHandler::OnSpecialDropWon.add(this, &UIHandler::DisableSpecialDropPanelBTN);
}

void UIHandler::onDestroy() {
    CurrencyHandler::OnMoneyChanged.remove(this, &UIHandler::UpdateBankBalanceText);
    SpecialDropHandler::OnSpecialDropWon.remove(this, &UIHandler::DisableSpecialDropPanelBTN);
    InventoryHandler::OnInventoryChanged.remove(this, &UIHandler::OnInventoryChanged);
    ShopHandler::OnMarketChanged.remove(this, &UIHandler::OnMarketChanged);
    // Uses the component remembered in start, since the singleton may be a different one by now.
    // The handler captures this object and the network component outlives it, so leaving it
    // registered would call into a destroyed screen. The 0 must match the key used when adding.
    if (InternetHandler* net = textureSource.get()) net->OnTextureGot.remove(this, 0);
    if (SINGLETON == this) SINGLETON.reset();
}

void UIHandler::start() {
    if (!CanvasRenderer) CanvasRenderer = gameObject()->getComponent<eng::ui::Canvas>();
    WireInventoryControls();
    InventoryHandler::OnInventoryChanged.add(this, &UIHandler::OnInventoryChanged);
    // A renderer set by the scene wins; otherwise the laptop model is expected on the parent
    // object.
    if (!LaptopRenderer)
        if (eng::Transform* parent = transform().parent())
            LaptopRenderer = parent->gameObject()->getComponent<eng::MeshRenderer>();
    // subtitlesText comes from SubtitlesHandler.subtitlesObject once the subtitles are in; the scene may set
    // it.

    MatchUISettingsToDataValues();
    // The settings screen is the computer's own component.
    if (auto* settings = gameObject()->getComponent<SettingsController>())
        settings->AddListenersToSettingsPanelUI();

    // Pictures come back from the network component, which outlives this scene.
    if (InternetHandler* net = InternetHandler::SINGLETON.get()) {
        // Kept so that onDestroy unsubscribes from this very component.
        textureSource = net;
        net->OnTextureGot.add(this, 0,
                              [this](std::shared_ptr<const InternetHandler::Picture> picture,
                                     std::optional<std::string> error) {
                                  // A failed request passes on a null texture, which
                                  // ChangePCBackground answers with the error message and the
                                  // default background.
                                  ChangePCBackground(picture ? picture->texture : nullptr,
                                                     error.value_or(""));
                              });
    }
    const GameData* data = Record();
    // No record, no stored path and an empty path all mean that the player has not chosen a
    // picture.
    if (!data || !data->savePCbackgroundPath || data->savePCbackgroundPath->empty()) {
        if (defaultBackgroundSprite) ChangePCBackground(*defaultBackgroundSprite);
    } else if (!Services().RequestPicture(*data->savePCbackgroundPath, false) && defaultBackgroundSprite) {
        // A false result means that no request went out and no callback will come, so the default
        // has to be set now. The request asked not to save the path, since it was just read from
        // the record.
        ChangePCBackground(*defaultBackgroundSprite);
    }

    DisableAllPanels();
    if (shopItemTemplate) shopItemTemplate->setActive(false);

    // Arriving at or walking away from the computer is therefore noticed up to a second late.
    invokeRepeating("UpdateState", 0, 1, [this] { UpdateState(); });

    // Listeners run in the order added: the panel closes before the purchase redraws the market.
    if (shopConfirmButton) {
        shopConfirmButton->onClick.addListener([this] { CloseShopConfirmPanel(); });
        shopConfirmButton->onClick.addListener([] {
            if (ShopHandler::SINGLETON) ShopHandler::SINGLETON->HandleItemBuy();
        });
    }
    if (shopRejectButton)
        shopRejectButton->onClick.addListener([this] { CloseShopConfirmPanelAndPlayMouseClick(); });
    if (inventoryConfirmButton) {
        // The same order as for the shop: the panel closes before the item is deployed.
        inventoryConfirmButton->onClick.addListener([this] { SetPanel(inventoryConfirmPanel.get(), false); });
        inventoryConfirmButton->onClick.addListener([this] { Screens().DeployInventoryItem(); });
    }
    if (inventoryRejectButton)
        inventoryRejectButton->onClick.addListener([this] {
            SetPanel(inventoryConfirmPanel.get(), false);
            Click();
        });

    if (inventoryItemTemplate) inventoryItemTemplate->setActive(false);
    // Called once by hand because the event below reports only later changes.
    UpdateBankBalanceText();
    CurrencyHandler::OnMoneyChanged.add(this, &UIHandler::UpdateBankBalanceText);
    ShopHandler::OnMarketChanged.add(this, &UIHandler::OnMarketChanged);
    if (ShopHandler* shop = ShopHandler::SINGLETON.get()) shop->laptopMessageHandler = laptopMessageHandler;
}

void UIHandler::OnMarketChanged(MarketEvent change) {
    ShopHandler* shop = ShopHandler::SINGLETON.get();
    if (!shop) return;
    switch (change) {
    case MarketEvent::Shown: {
        const std::vector<CarGeneratedItem>* list = shop->CurrentList();
        const int n = list ? static_cast<int>(list->size()) : 0;
        // Read once before the loop, so the whole list is judged against the same level.
        const std::int32_t highest = shop->HighestExposerLevel();
        for (int k = 0; k < n; ++k) {
            const CarGeneratedItem& offer = (*list)[static_cast<size_t>(k)];
            SetupCarItemOnShop(offer, k + 1, shop->IsLocked(offer, highest));
        }
        // Counts children, not offers: with 3 offers, child 0 and rows 1 to 3 stay, which makes 4.
        DeleteUselessShopItems(n + 1);
        break;
    }
    case MarketEvent::Tabs:
        if (shop->currentPage == ShopHandler::ShopType::Used)
            HighLightUsedShopBtnImage();
        else
            HighLightNewShopBtnImage();
        break;
    case MarketEvent::Prices: {
        // While the shop is closed there is nothing to repaint. The overload used below touches
        // only the lock and the price, so pictures and click handlers stay as they are.
        if (!shopPanel || !shopPanel->activeSelf()) return;
        const std::vector<CarGeneratedItem>* list = shop->CurrentList();
        if (!list) return;
        const std::int32_t highest = shop->HighestExposerLevel();
        for (size_t k = 0; k < list->size(); ++k)
            SetupCarItemOnShop((*list)[k].price, static_cast<int>(k) + 1,
                               shop->IsLocked((*list)[k], highest));
        break;
    }
    case MarketEvent::Refreshed:
        if (laptopMessageHandler)
            laptopMessageHandler->SendMessageToUser(MittenteMessaggio::Mercato, TipiDiMessaggio::Info,
                                                    "Il mercato si e' aggiornato!", 4);
        // A confirmation never applies to a list that changed under it.
        CloseShopConfirmPanel();
        // The open page is drawn again from the new list; a closed shop is drawn when it is next
        // opened.
        if (shopPanel && shopPanel->activeSelf()) shop->ShowShop(shop->currentPage);
        break;
    case MarketEvent::ListToTop:
        if (shopScrollPanelContent)
            if (auto* rt = shopScrollPanelContent->getComponent<eng::ui::RectTransform>()) {
                // The position is read first so that only y changes and the horizontal place is
                // kept.
                glm::vec2 p = rt->anchoredPosition();
                p.y = ShopHandler::kListTop;
                rt->setAnchoredPosition(p);
            }
        break;
    case MarketEvent::ConfirmAsked:
        // The selection is an index into the current list, so it is checked against it: with 5
        // offers only 0 to 4 open the panel.
        if (const std::vector<CarGeneratedItem>* list = shop->CurrentList();
            list && shop->selectedCarID >= 0 && shop->selectedCarID < static_cast<std::int32_t>(list->size()))
            SetupShopConfirmPanel((*list)[static_cast<size_t>(shop->selectedCarID)]);
        break;
    case MarketEvent::RefreshInfo:
        if (shopRefreshInfoText) {
            // The network component may reword the line for the screen; without one the shop's own
            // text is used.
            const InternetHandler* net = InternetHandler::SINGLETON.get();
            shopRefreshInfoText->setText(net ? net->RefreshInfoForScreen(shop->refreshInfoText)
                                             : shop->refreshInfoText);
        }
        break;
    case MarketEvent::StandsNeeded:
    case MarketEvent::StandsReleased:
        break; // the stands' own
    }
}

void UIHandler::SetPanel(eng::GameObject* panel, bool on) {
    if (panel) panel->setActive(on);
}

// --- screens ---

void UIHandler::StartAnimation(const std::string& anim) {
    Click();
    // The name carries both the screen and the direction: "shopIN" opens the shop, while "shop"
    // with any other ending closes it. Capitals matter.
    const bool opening = EndsWith(anim, "IN");
    ShopHandler* shop = ShopHandler::SINGLETON.get();
    if (StartsWith(anim, "shop")) {
        if (opening) {
            if (shop) {
                // The shop opens on the used cars whatever page was last shown, and the page is
                // set up before the panel becomes visible.
                shop->currentPage = ShopHandler::ShopType::Used;
                shop->ShowShop(ShopHandler::ShopType::Used);
            }
            SetPanel(shopPanel.get(), true);
        } else {
            SetPanel(shopPanel.get(), false);
            // Closing the shop or the inventory also switches off the shop's exposers, which may
            // have been turned on for a choice the player has now dropped.
            if (shop) shop->DisableAllExposers();
        }
    } else if (StartsWith(anim, "bank")) {
        if (opening) {
            SetPanel(bankPanel.get(), true);
            // The deadline restarts on opening, so the current statistic gets its full time
            // instead of changing at the next tick.
            rollingBankStatisticStartTime = eng::Time::timeSinceLevelLoad() + rollingBankStatisticsSpeed;
            UpdateBankStatTexts();
            UpdateDealershipValueText();
        } else {
            SetPanel(bankPanel.get(), false);
        }
    } else if (StartsWith(anim, "inventory")) {
        if (opening) {
            // Called before the panel is shown, so the player does not see the contents from the
            // last visit.
            Screens().OpenInventory();
            SetPanel(inventoryPanel.get(), true);
        } else {
            SetPanel(inventoryPanel.get(), false);
            if (shop) shop->DisableAllExposers();
        }
    } else if (StartsWith(anim, "settings")) {
        if (opening) {
            if (auto* settings = gameObject()->getComponent<SettingsController>())
                settings->OpenOnGameplayPage();
            SetPanel(settingsPanel.get(), true);
        } else {
            SetPanel(settingsPanel.get(), false);
        }
    } else if (StartsWith(anim, "special")) {
        // The ending is not looked at here, so any "special" name shows the wheel; LeaveComputer
        // and UpdateState hide it.
        Screens().ShowRewardWheel(true);
    }
}

void UIHandler::DisableAllPanels() {
    // The reward wheel is not one of these panels, so a caller that wants it gone must hide it
    // through Screens().
    SetPanel(shopPanel.get(), false);
    SetPanel(bankPanel.get(), false);
    SetPanel(settingsPanel.get(), false);
    SetPanel(inventoryPanel.get(), false);
    SetPanel(shopConfirmPanel.get(), false);
    SetPanel(inventoryConfirmPanel.get(), false);
}

bool UIHandler::LaptopSeen() const {
    // Without a laptop model in the scene only the player's facing counts.
    return !LaptopRenderer || LaptopRenderer->isVisible();
}

bool UIHandler::IsInUse() const {
    if (!PlayerAtComputer()) {
        // Walking or looking away forgets that the player left, so coming back turns the computer
        // on again. This works because UpdateState calls here each second, even while the computer
        // is off.
        leftByPlayer_ = false;
        return false;
    }
    return !leftByPlayer_;
}

void UIHandler::LeaveComputer() {
    // The player is still standing at the laptop at this point; without the flag the next
    // UpdateState would switch the screen straight back on.
    leftByPlayer_ = true;
    DisableAllPanels();
    Screens().ShowRewardWheel(false);
    if (CanvasRenderer) CanvasRenderer->setEnabled(false);
    if (ShopHandler::SINGLETON) ShopHandler::SINGLETON->DisableAllExposers();
}

bool UIHandler::PlayerAtComputer() const {
    glm::vec3 pos(0), forward(0);
    // Without a view or a player the computer counts as unused.
    if (!playerView || !playerView->PlayerPose(pos, forward)) return false;
    const glm::vec3 me = transform().position();
    // Only x and z count, so a height difference between player and laptop does not matter.
    const glm::vec2 toLaptop(me.x - pos.x, me.z - pos.z);
    const float distance = glm::length(toLaptop);
    // Written as a negation so that a distance that is not a number is refused as well.
    if (!(distance < kUseDistance)) return false;
    // The player must face the laptop, not merely stand by it: within 60 degrees
    // of the horizontal direction to it.
    const glm::vec2 f(forward.x, forward.z);
    // The dot product of two unit vectors is the cosine of their angle, and 0.5 is 60 degrees: 45
    // degrees gives about 0.71 and passes, 90 gives 0 and fails. Looking straight down, or
    // standing exactly on the spot, leaves no direction to compare, so the test is skipped.
    if (glm::length(f) > 1e-4f && distance > 1e-4f && glm::dot(glm::normalize(f), toLaptop / distance) < 0.5f)
        return false;
    return LaptopSeen();
}

bool UIHandler::InternetReachable() const {
    return Services().InternetReachable();
}

void UIHandler::UpdateState() {
    if (IsInUse()) {
        const GameData* data = Record();
        // Offline or during the tutorial the special button is withdrawn, and a wheel that is
        // already open closes too.
        if (!InternetReachable() || (data && data->hasToTutorial)) {
            enableSpecialDropButton = false;
            Screens().ShowRewardWheel(false);
        } else if (!enableSpecialDropButton && !Screens().RewardWheelShown()) {
            // At least 1, so the upper bound stays above 0 even when the configured chance is zero
            // or negative.
            const std::int32_t n = std::max<std::int32_t>(specialDropPanelChanceOfExit, 1);
            const std::int32_t draw = Services().RandomInt(0, n);
            // One draw a second until a 0 comes up. From then on the button stays, even if the
            // player walks away and returns, until a win, a lost connection or a pending tutorial
            // clears it.
            enableSpecialDropButton = draw == 0;
        }
        if (CanvasRenderer) CanvasRenderer->setEnabled(true);
        SetPanel(specialDropButton.get(), enableSpecialDropButton);
        HandleBankUILogics();
    } else if (CanvasRenderer && CanvasRenderer->enabled()) {
        // Runs once per departure, because the canvas it switches off is also the condition for
        // coming here.
        DisableAllPanels();
        CanvasRenderer->setEnabled(false);
        if (ShopHandler::SINGLETON) ShopHandler::SINGLETON->DisableAllExposers();
    }
}

void UIHandler::DisableSpecialDropPanelBTN() {
    // Clearing the flag along with the button matters: UpdateState would show the button again
    // from it within a second.
    enableSpecialDropButton = false;
    SetPanel(specialDropButton.get(), false);
}

// --- bank ---

void UIHandler::UpdateDealershipValueText() {
    const std::int32_t total = Accounts().TotalValue();
    if (dealershipValueText) dealershipValueText->setText(FormatNumberWithDotsEveryTousand(total) + "$");
}

void UIHandler::UpdateBankBalanceText() {
    const std::int32_t money = CurrencyHandler::SINGLETON ? CurrencyHandler::SINGLETON->GetMoneys() : 0;
    if (bankBalanceText) bankBalanceText->setText(FormatNumberWithDotsEveryTousand(money) + "$");
}

void UIHandler::UpdateBankStatTexts() {
    if (rollingBankStatistics.empty()) return;
    // Brings the index back to the first entry if the list has become shorter or the index was set
    // out of range.
    if (currentBankStats < 0 || currentBankStats >= static_cast<std::int32_t>(rollingBankStatistics.size()))
        currentBankStats = 0;
    BankStat& stat = rollingBankStatistics[static_cast<size_t>(currentBankStats)];
    if (changingTitleText) changingTitleText->setText(stat.title);
    // Only the first four entries have a computed value. Any further entry keeps the text already
    // stored in it.
    std::optional<std::int32_t> value;
    switch (currentBankStats) {
    case 0:
        value = Accounts().InventoryValue();
        break;
    case 1:
        value = Accounts().CarsOnExposureValue();
        break;
    case 2:
        value = Accounts().ExposersValue();
        break;
    case 3:
        value = Accounts().DealershipValue();
        break;
    default:
        break;
    }
    // Written back into the list, so the entry holds its latest amount.
    if (value) stat.value = FormatNumberWithDotsEveryTousand(*value) + "$";
    if (changingValueText) changingValueText->setText(stat.value);
}

void UIHandler::UpdateRollingBankTime() {
    rollingBankStatisticStartTime = eng::Time::timeSinceLevelLoad() + rollingBankStatisticsSpeed;
}

void UIHandler::HandleBankUILogics() {
    // The rotation stands still while the bank panel is closed.
    if (!bankPanel || !bankPanel->activeSelf()) return;
    UpdateDealershipValueText();
    // Checked from UpdateState, so a change comes at the first one-second tick after the deadline,
    // not exactly on it.
    if (rollingBankStatisticStartTime < eng::Time::timeSinceLevelLoad()) {
        ++currentBankStats;
        // Wraps to the start after the last entry. An empty list gives index 0, and
        // UpdateBankStatTexts then returns without reading it.
        if (currentBankStats >= static_cast<std::int32_t>(rollingBankStatistics.size())) currentBankStats = 0;
        UpdateRollingBankTime();
        UpdateBankStatTexts();
    }
}

// --- market widgets ---

int UIHandler::ShopRowCount() const {
    if (!shopScrollPanelContent) return 0;
    // Child 0 is not a market row; the maximum turns the -1 of an empty content into 0.
    return std::max(0, shopScrollPanelContent->transform().childCount() - 1);
}

eng::GameObject* UIHandler::ShopRow(int i) const {
    // The index is the child's position, so 0 returns the reserved child and offers start at 1.
    if (!shopScrollPanelContent || i < 0 || i >= shopScrollPanelContent->transform().childCount())
        return nullptr;
    return shopScrollPanelContent->transform().getChild(i)->gameObject();
}

void UIHandler::SetupCarItemOnShop(const CarGeneratedItem& item, int i, bool addLockImage) {
    if (!shopScrollPanelContent) return;
    eng::GameObject* row = ShopRow(i);
    if (!row) {
        if (!shopItemPrefab) return;
        // A new row goes to the end of the content, so it ends up at position i only if the rows
        // are set up in order from 1 without gaps. The price overload below finds it again by that
        // position.
        row = eng::instantiate(shopItemPrefab, &shopScrollPanelContent->transform());
        if (!row) return;
    }
    if (auto* lock = row->transform().find("Lock")) lock->gameObject()->setActive(addLockImage);
    // Row i shows texture i - 1. If there are more offers than textures, the extra rows stay
    // without a picture instead of reading past the end.
    if (auto* picture = Find<eng::ui::RawImage>(row, "Picture"))
        picture->texture = i - 1 < static_cast<int>(rendererTextures.size())
                               ? rendererTextures[static_cast<size_t>(i - 1)].get()
                               : nullptr;
    if (auto* button = Find<eng::ui::Button>(row, "Picture")) {
        // Rows are reused between redraws; without this a click would start one purchase for each
        // time the row was filled.
        button->onClick.removeAllListeners();
        // Back to the offer's index in the list: row 1 buys offer 0.
        const int id = i - 1;
        button->onClick.addListener([id] {
            if (ShopHandler::SINGLETON) ShopHandler::SINGLETON->StartBuyProcess(id);
        });
    }
    // Lock and price have a function of their own, so a price change can update them alone. The
    // row must already exist, since that function does not create one.
    SetupCarItemOnShop(item.price, i, addLockImage);
    if (auto* km = Find<eng::ui::Text>(row, "Info/KM"))
        km->setText(FormatNumberWithDotsEveryTousand(item.madeKM) + " KM");
    // An unknown car type gives no description, and the name line is then left empty.
    const CarScripObj* car =
        ShopHandler::SINGLETON ? ShopHandler::SINGLETON->GetCarWhichIndexIs(item.carTypeIndex) : nullptr;
    // The model's name first: year and kilometres alone do not say which car it is.
    if (auto* year = Find<eng::ui::Text>(row, "Info/Year"))
        year->setText(car ? car->carName + " (" + std::to_string(car->carDate) + ")" : "");
    // Switched on last, once the contents are in place.
    row->setActive(true);
}

void UIHandler::SetupCarItemOnShop(std::int32_t itemPrice, int i, bool addLockImage) {
    eng::GameObject* row = ShopRow(i);
    if (!row) return;
    if (auto* lock = row->transform().find("Lock")) lock->gameObject()->setActive(addLockImage);
    if (auto* price = Find<eng::ui::Text>(row, "Picture/Price")) {
        price->setText(FormatNumberWithDotsEveryTousand(itemPrice) + "$");
        // Without a currency handler the price counts as out of reach. This sets only the colour;
        // it does not block the click.
        const bool enough =
            CurrencyHandler::SINGLETON && CurrencyHandler::SINGLETON->HasEnoughtMoneysToReach(itemPrice);
        price->setColor(ToVec(enough ? enoughtMoneyToBuyColor : notEnoughtMoneyToBuyColor));
    }
}

void UIHandler::DeleteUselessShopItems(int maxIndex) {
    if (!shopScrollPanelContent) return;
    eng::Transform& content = shopScrollPanelContent->transform();
    // Detached now, destroyed at the end of the frame: a redraw in the same
    // frame must not refill a row that is about to go.
    while (content.childCount() > std::max(maxIndex, 1)) {
        eng::GameObject* row = content.getChild(content.childCount() - 1)->gameObject();
        row->setActive(false);
        // Detaching is what lowers the child count straight away. With destroy alone, which takes
        // effect later, the loop would not end.
        row->transform().setParent(nullptr);
        eng::destroy(row);
    }
}

void UIHandler::HighLightUsedShopBtnImage() {
    // Both colours are set each time, so the earlier selection need not be known.
    if (usedShopBtnImage) usedShopBtnImage->setColor(ToVec(selectedShopBTNcolor));
    if (newShopBtnImage) newShopBtnImage->setColor(ToVec(normalShopBTNcolor));
}

void UIHandler::HighLightNewShopBtnImage() {
    if (usedShopBtnImage) usedShopBtnImage->setColor(ToVec(normalShopBTNcolor));
    if (newShopBtnImage) newShopBtnImage->setColor(ToVec(selectedShopBTNcolor));
}

void UIHandler::SetupShopConfirmPanel(const CarGeneratedItem& item) {
    SetPanel(shopConfirmPanel.get(), true);
    if (shopKM_percorsiText) shopKM_percorsiText->setText(std::to_string(item.madeKM) + " km");
    // Both numbers are percentages, and the interest takes its share off the chance: 80 and 25
    // give 0.8 - 0.8 * 0.25 = 0.6, which sets both the slider's position and its colour.
    const float c = static_cast<float>(item.boughtChance) / 100.0f;
    const float p = static_cast<float>(item.priceInterest) / 100.0f;
    const float v = c - c * p;
    if (shopPercentageSlider) {
        shopPercentageSlider->setValueWithoutNotify(v);
        const eng::Color col = sliderColorGradient.evaluate(v);
        if (shopPercentageSlider->fillRect)
            if (auto* fill = shopPercentageSlider->fillRect->gameObject()->getComponent<eng::ui::Image>())
                fill->setColor({col.r, col.g, col.b, col.a});
    }
    if (shopCostText) shopCostText->setText(FormatNumberWithDotsEveryTousand(item.price) + "$");
    // The selected index picks the picture, so the selection must be set before this panel is
    // filled. An index outside the textures shows none.
    const std::int32_t id = ShopHandler::SINGLETON ? ShopHandler::SINGLETON->selectedCarID : 0;
    if (shopShownCarImage)
        shopShownCarImage->texture = id >= 0 && id < static_cast<std::int32_t>(rendererTextures.size())
                                         ? rendererTextures[static_cast<size_t>(id)].get()
                                         : nullptr;
    const CarScripObj* car =
        ShopHandler::SINGLETON ? ShopHandler::SINGLETON->GetCarWhichIndexIs(item.carTypeIndex) : nullptr;
    if (shopYearText) shopYearText->setText(car ? std::to_string(car->carDate) : "");
}

void UIHandler::CloseShopConfirmPanel() {
    SetPanel(shopConfirmPanel.get(), false);
}

void UIHandler::CloseShopConfirmPanelAndPlayMouseClick() {
    CloseShopConfirmPanel();
    Click();
}

// --- background ---

void UIHandler::OpenFileBrowser() {
    RequestTexture("", true);
}

void UIHandler::RequestTexture(const std::string& path, bool savePath) {
    Services().RequestPicture(path, savePath);
}

void UIHandler::ChangePCBackground(std::shared_ptr<eng::Texture> texture, const std::string& errorMessage) {
    // A texture without any area is treated like a failed load. The default then goes to the
    // sprite overload, so a bad default cannot bring the code back here.
    if (!texture || texture->width() <= 0 || texture->height() <= 0) {
        if (laptopMessageHandler)
            laptopMessageHandler->SendMessageToUser(MittenteMessaggio::Impostazioni, TipiDiMessaggio::Errore,
                                                    errorMessage, 6);
        if (defaultBackgroundSprite) ChangePCBackground(*defaultBackgroundSprite);
        return;
    }
    ChangePCBackground(eng::ui::Sprite::whole(std::move(texture)));
}

void UIHandler::ChangePCBackground(const eng::ui::Sprite& sprite) {
    // The desktop and its small preview in the settings are changed together so they cannot drift
    // apart.
    if (pcBackgroudImage) pcBackgroudImage->setSprite(sprite);
    if (pcBackgroudImagePreview) pcBackgroudImagePreview->setSprite(sprite);
}

// --- settings widgets ---

void UIHandler::MatchUISettingsToDataValues() {
    const GameData* data = Record();
    if (!data) return;
    // The values are set without notifying because they come from the record; a listener firing
    // here would treat loading them as a change made by the player.
    if (rendererScaleSlider) {
        rendererScaleSlider->setValueWithoutNotify(data->rendererScale);
        // The silent set above triggers nothing, so the colour and the percentage text have to be
        // refreshed by hand.
        UpdateRendererScaleSliderColor();
    }
    if (musicVolumeSlider) musicVolumeSlider->setValueWithoutNotify(data->musicVolume);
    if (visualSensibilitySlider) visualSensibilitySlider->setValueWithoutNotify(data->sensibility);
    if (qualityDropdown) qualityDropdown->setValueWithoutNotify(data->qualityLevel);
    if (effectsVolumeSlider) effectsVolumeSlider->setValueWithoutNotify(data->gameVolume);
    if (detailsDropdown) detailsDropdown->setValueWithoutNotify(data->detailsQuality);
    if (postProcessingToggle) postProcessingToggle->setIsOnWithoutNotify(data->postProcessing);
    if (reflectionsToggle) reflectionsToggle->setIsOnWithoutNotify(data->realtimeReflections);
    if (anisotropicFilteringToggle)
        anisotropicFilteringToggle->setIsOnWithoutNotify(data->anisotropicFiltering);
}

void UIHandler::UpdateRendererScaleSliderColor() {
    if (!rendererScaleSlider) return;
    // Stretches the slider's range of 0.5 to 1 over the whole gradient: 0.5 gives 0, 0.75 gives
    // 0.5 and 1 gives 1. This holds only while the minimum is half the maximum.
    const float t = 2.0f * rendererScaleSlider->value() - rendererScaleSlider->maxValue();
    const eng::Color c = sliderColorGradient.evaluate(t);
    const glm::vec4 v(c.r, c.g, c.b, c.a);
    if (rendererScaleFill) rendererScaleFill->setColor(v);
    if (rendererScaleHandle) rendererScaleHandle->setColor(v);
    if (rendererScaleText)
        rendererScaleText->setText(settingsscreen::RenderScaleText(rendererScaleSlider->value()));
}

void UIHandler::HighLightGameplayPanelBtnImage() {
    if (graphicsPanelImage) graphicsPanelImage->setColor(ToVec(normalSettingsBTNcolor));
    if (gameplayPanelBtnImage) gameplayPanelBtnImage->setColor(ToVec(selectedSettingsBTNcolor));
}

void UIHandler::HighLightGraphicsPanelBtnImage() {
    if (graphicsPanelImage) graphicsPanelImage->setColor(ToVec(selectedSettingsBTNcolor));
    if (gameplayPanelBtnImage) gameplayPanelBtnImage->setColor(ToVec(normalSettingsBTNcolor));
}

// --- helpers ---

void UIHandler::SetTextOfTransform(eng::Transform& transform, const std::string& text) {
    if (auto* t = transform.gameObject()->getComponent<eng::ui::Text>()) t->setText(text);
}

void UIHandler::SetImageTransparencyToZero(eng::Transform& imageTransform) {
    // Clears the colour along with the alpha, so showing the image again takes a full colour, not
    // just a new alpha.
    if (auto* i = imageTransform.gameObject()->getComponent<eng::ui::Image>()) i->setColor(glm::vec4(0));
}

std::string UIHandler::FormatNumberWithDotsEveryTousand(std::int32_t number) {
    // The leading colons pick the free function of the same name; without them this method would
    // call itself without end.
    return ::FormatNumberWithDotsEveryTousand(number);
}
