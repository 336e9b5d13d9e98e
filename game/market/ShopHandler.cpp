/*
 * Fills the market with new and used car offers and sells them into the player's inventory.
 * start() orders the catalogue by price into carsFromCheapest, and RefreshShop() draws offers from
 * the part of that list the dealership's worth and exposer level allow. A check repeated every
 * second triggers the refresh when the network clock says it is due. Buying runs through
 * BuyOffer() twice: as a trial from StartBuyProcess(), then for real from HandleItemBuy(). The
 * screen is reached only through OnMarketChanged, and the record, catalogue, saving and random
 * draws only through services, which should be set before start().
 */
#include "game/market/ShopHandler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "game/core/Catalogue.h"
#include "game/core/DataHandler.h"
#include "game/core/DateText.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/MessageHandler.h"
#include "game/core/SoundHandler.h"
#include "game/market/CurrencyHandler.h"
#include "game/online/InternetHandler.h"

eng::Ref<ShopHandler> ShopHandler::SINGLETON;
eng::Event<MarketEvent> ShopHandler::OnMarketChanged;

namespace {
// Looks the singletons up on each call, so it holds no reference to them. A missing GameManager
// gives an empty catalogue, and a missing DataHandler makes saving do nothing.
struct GameServices final : MarketServices {
    GameData* Record() override { return DataHandler::data.get(); }
    std::vector<const CarScripObj*> Catalogue() override {
        std::vector<const CarScripObj*> cars;
        if (const GameManager* gm = GameManager::SINGLETON.get())
            for (int i = 0; i < gm->GetExistingCarsNumber(); ++i)
                cars.push_back(&gm->GetExistingCarAtIndex(i));
        return cars;
    }
    void SaveGame() override {
        if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    }
    std::int32_t RandomInt(std::int32_t a, std::int32_t b) override { return eng::Random::range(a, b); }
    float RandomFloat(float a, float b) override { return eng::Random::range(a, b); }
};
// Stands in when no services were handed in: the null record stops refreshes and purchases early,
// and the random draws return their lower bound.
struct NullServices final : MarketServices {
    GameData* Record() override { return nullptr; }
    std::vector<const CarScripObj*> Catalogue() override { return {}; }
    void SaveGame() override {}
    std::int32_t RandomInt(std::int32_t a, std::int32_t) override { return a; }
    float RandomFloat(float a, float) override { return a; }
};
} // namespace

std::shared_ptr<MarketServices> GameMarketServices() {
    return std::make_shared<GameServices>();
}

std::shared_ptr<MarketServices> NullMarketServices() {
    return std::make_shared<NullServices>();
}

void ShopHandler::awake() {
    SINGLETON = this;
}

void ShopHandler::onDestroy() {
    CurrencyHandler::OnMoneyChanged.remove(this, &ShopHandler::UpdateShopPricesColor);
    // Only the current instance may clear the shared state; an older one destroyed late would
    // otherwise wipe its successor's refresh period.
    if (SINGLETON == this) {
        SINGLETON.reset();
        if (InternetHandler* net = InternetHandler::SINGLETON.get()) net->shopRefreshTimeInMinutes = 0;
    }
}

void ShopHandler::start() {
    // The dealership manager sets shopRefreshTimeInMinutes from the building in use.

    if (!services) {
        eng::logError("ShopHandler: no services handed in; the market runs on none");
        services = NullMarketServices();
    }
    const std::vector<const CarScripObj*> catalogue = services->Catalogue();

    highestCarCost = 0;
    for (const CarScripObj* car : catalogue)
        highestCarCost = std::max(highestCarCost, car->carPrice);

    currentPage = ShopType::Used;

    // Repeated selection of the cheapest remaining model; the strict < keeps
    // the first in catalogue order on a tie.
    carsFromCheapest.clear();
    std::vector<bool> placed(catalogue.size(), false);
    for (std::size_t n = 0; n < catalogue.size(); ++n) {
        // The catalogue's size means "none chosen yet". Each outer pass places exactly one car, so
        // an unplaced one is always left and best ends as a valid position.
        std::size_t best = catalogue.size();
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            if (placed[i]) continue;
            if (best == catalogue.size() || catalogue[i]->carPrice < catalogue[best]->carPrice) best = i;
        }
        placed[best] = true;
        carsFromCheapest.push_back(catalogue[best]);
    }
    if (carsFromCheapest.empty())
        eng::logError("ShopHandler: the car catalogue is empty; the market cannot make offers");

    middleKilometerUsage = (minKilometerUsage + maxKilometerUsage) / 2;

    invokeRepeating("CheckIfIsNeededToRefreshShop", 1, 1, [this] { CheckIfIsNeededToRefreshShop(); });

    CurrencyHandler::OnMoneyChanged.add(this, &ShopHandler::UpdateShopPricesColor);
    if (InternetHandler* net = InternetHandler::SINGLETON.get())
        net->shopRefreshTimeInMinutes = shopRefreshTimeInMinutes;
}

GameData* ShopHandler::Record() const {
    return services ? services->Record() : nullptr;
}

std::int32_t ShopHandler::DrawInt(std::int32_t a, std::int32_t b) const {
    return services ? services->RandomInt(a, b) : a;
}

float ShopHandler::DrawFloat(float a, float b) const {
    return services ? services->RandomFloat(a, b) : a;
}

// The dealership in use answers when the scene handed it in; without one (market-only
// tests) the record's level list and car lists stand in. -1 means no exposer.
std::int32_t ShopHandler::HighestExposerLevel() const {
    if (dealership) return dealership->HighestExposerLevel();
    const GameData* data = Record();
    // With -1, no car of level 0 or above passes the level comparisons, so such cars count as out
    // of reach.
    if (!data || data->dealershipExposersLevels.empty()) return -1;
    return *std::max_element(data->dealershipExposersLevels.begin(), data->dealershipExposersLevels.end());
}

// Usable inventory cars (model level reached by the exposers) plus the wallet plus
// every car on exposure.
std::int32_t ShopHandler::GetDealershipIncome() const {
    const GameData* data = Record();
    if (!data) return 0;
    // Summed in 64 bits so that many expensive cars cannot overflow; the total is clamped to 32
    // bits only on return.
    std::int64_t worth = data->moneyInWallet;
    if (dealership) {
        worth += dealership->UsableInventoryValue();
        worth += dealership->CarsOnExposureValue();
    } else {
        const std::int32_t level = HighestExposerLevel();
        for (const CarGeneratedItem& item : data->carsInInventory) {
            const CarScripObj* car = GetCarWhichIndexIs(item.carTypeIndex);
            if (car && car->carLevel <= level) worth += item.price;
        }
        for (const CarGeneratedItem& item : data->carsOnExposure)
            worth += item.price;
    }
    return eng::math::clampToInt32(worth);
}

// Returns a position in carsFromCheapest, not a carIndex. Used cars are measured at a quarter of
// list price, the lowest GenerateCarItem() can ask: with a worth of 10,000, a 36,000 car qualifies
// as used (9,000) but not as new. The result is 0 even when nothing qualifies, so the cheapest
// model stays on offer. Cars before the returned position may still need a higher level, because
// only the last match is kept.
std::int32_t ShopHandler::MaxIndexCarThatPlayerCanGet(bool usedShop) const {
    const std::int32_t worth = GetDealershipIncome();
    const std::int32_t level = HighestExposerLevel();
    std::int32_t last = 0;
    for (std::size_t i = 0; i < carsFromCheapest.size(); ++i) {
        const CarScripObj& car = *carsFromCheapest[i];
        const std::int32_t reference = usedShop ? car.carPrice / 4 : car.carPrice;
        if (reference < worth && car.carLevel <= level) last = static_cast<std::int32_t>(i);
    }
    return last;
}

// Price weighs far more than wear. A mileage ratio of 0.3 and half the highest price give (1 -
// 0.02 - 0.476) * 100, truncated to 50; a new car at the highest price gets 4.
std::int32_t ShopHandler::GetCarBoughtChance(float KMUsageMedium, std::int32_t price) const {
    const float chance = (KMUsageMedium / -15.0f + 1.0f +
                          (static_cast<float>(price) / static_cast<float>(highestCarCost)) / -1.05f) *
                         100.0f;
    return eng::math::truncToInt(chance);
}

ShopHandler::CarGeneratedItem ShopHandler::GenerateCarItem(ShopType shopType, const CarScripObj& car) {
    const float minKm = static_cast<float>(minKilometerUsage);
    const float maxKm = static_cast<float>(maxKilometerUsage);
    const float listPrice = static_cast<float>(car.carPrice);

    std::int32_t kilometres = 0;
    // The richer the dealership is compared with the car's list price, the lower the mileage can
    // start. With limits of 0 and 300,000, a worth equal to the list price gives a lower bound of
    // about 66,667; a worth ten times as high gives about 6,667.
    if (shopType == ShopType::Used) {
        // A worth of 0 makes the divisor 0 and the bound infinite: the clamp
        // then gives the greatest mileage, as intended.
        const float lower = std::clamp(
            maxKm / (static_cast<float>(dealershipIncome) * 4.5f / listPrice) + minKm, minKm, maxKm);
        kilometres = eng::math::truncToInt(DrawFloat(lower, maxKm));
    }
    const float ratio = shopType == ShopType::Used ? static_cast<float>(kilometres) / maxKm : 0.0f;
    // Used price falls in step with mileage down to a floor: half the maximum mileage halves the
    // list price, and from three quarters onwards it stays at a quarter.
    const std::int32_t price = shopType == ShopType::Used
                                   ? eng::math::truncToInt(std::clamp(1.0f - ratio, 0.25f, 1.0f) * listPrice)
                                   : car.carPrice;
    const std::int32_t chance = GetCarBoughtChance(ratio, price);

    CarColor color; // white
    if (car.canChangeColor) {
        color.r = static_cast<std::uint8_t>(DrawInt(0, 255));
        color.g = static_cast<std::uint8_t>(DrawInt(0, 255));
        color.b = static_cast<std::uint8_t>(DrawInt(0, 255));
        color.a = 255;
    }
    return CarGeneratedItem(car.carIndex, kilometres, price, chance, 25, color);
}

void ShopHandler::GenerateCar(ShopType shopType) {
    GameData* data = Record();
    // The empty check also protects the clamp below, whose upper limit of 0 would lie under its
    // lower limit of 1, which is undefined behaviour.
    if (!data || carsFromCheapest.empty()) return;
    const std::int32_t limit =
        std::clamp<std::int32_t>(indexOfMaxCarCanGet, 1, static_cast<std::int32_t>(carsFromCheapest.size()));
    // RandomInt() has to exclude its upper bound here, because limit can equal the size of
    // carsFromCheapest.
    const std::int32_t position = DrawInt(0, limit);
    const CarScripObj* car =
        GetCarWhichIndexIs(carsFromCheapest[static_cast<std::size_t>(position)]->carIndex);
    if (!car) return;
    const CarGeneratedItem item = GenerateCarItem(shopType, *car);
    if (shopType == ShopType::Used)
        data->AddCarFromUsedCarsInShopAt(item);
    else
        data->AddCarFromNewCarsInShopAt(item);
}

void ShopHandler::RefreshShop(bool offline) {
    GameData* data = Record();
    if (!data) {
        eng::logError("ShopHandler: no game record to refresh the market in");
        return;
    }
    // During the tutorial the market is always full; otherwise the + 1 makes maxCarsThatShow
    // itself a possible draw. The same count serves both the new and the used list.
    carThatWillNowShow =
        data->hasToTutorial ? maxCarsThatShow : DrawInt(minCarsThatShow, maxCarsThatShow + 1);
    data->ResetAllShopLists();
    // Must be set before any car is generated, since GenerateCarItem() derives the used mileage
    // from it.
    dealershipIncome = GetDealershipIncome();

    // The + 1 turns the last reachable position into the exclusive bound GenerateCar() draws
    // against. The field is shared by both shop types, so it is set again before the used cars are
    // drawn.
    indexOfMaxCarCanGet = MaxIndexCarThatPlayerCanGet(false) + 1;
    for (std::int32_t i = 0; i < carThatWillNowShow; ++i)
        GenerateCar(ShopType::New);
    indexOfMaxCarCanGet = MaxIndexCarThatPlayerCanGet(true) + 1;
    for (std::int32_t i = 0; i < carThatWillNowShow; ++i)
        GenerateCar(ShopType::Used);

    // An offline refresh replaces the offers but leaves the countdown and the stored refresh date
    // alone.
    if (!offline) {
        if (InternetHandler* net = InternetHandler::SINGLETON.get()) {
            // One second back, so the first countdown after a refresh reads a full period minus one second.
            const LocalDateTime refreshed = InternetHandler::AddWallSeconds(net->networkTime, -1);
            net->Inizialize(refreshed);
            net->shopRefreshTimeInMinutes = shopRefreshTimeInMinutes;
            data->UpdateLastShopRefreshDate(FormatDateTime(refreshed));
        } else {
            eng::logWarning("ShopHandler: no network clock; the refresh date is left as it was");
        }
    }

    // The screen tells the player, closes a confirmation that no longer applies
    // to the list and redraws when open.
    OnMarketChanged.raise(MarketEvent::Refreshed);

    // Saved last, so that the file holds the new offers together with their refresh date.
    Save();
}

void ShopHandler::Save() const {
    if (services) services->SaveGame();
}

void ShopHandler::CheckIfIsNeededToRefreshShop() {
    InternetHandler* net = InternetHandler::SINGLETON.get();
    // Until the network clock is initialised nothing is refreshed and the displayed text stays as
    // it was.
    if (!net || !net->IsInizialised()) return;
    net->shopRefreshTimeInMinutes = shopRefreshTimeInMinutes;
    const std::string text = net->GetRemainingTimeForShopRefresh();
    // The handler signals a due refresh by returning a marker text instead of a countdown. That
    // text was read before the refresh, so it is what gets published now; a new countdown can
    // appear from the next tick.
    if (text == net->responseIfShopRefreshed) RefreshShop(false);
    refreshInfoText = text;
    OnMarketChanged.raise(MarketEvent::RefreshInfo);
}

const CarScripObj* ShopHandler::GetCarWhichIndexIs(std::int32_t index) const {
    // The leading :: reaches the free function, which this member's name would otherwise hide.
    return ::GetCarWhichIndexIs(carsFromCheapest, index);
}

std::string ShopHandler::IndexOfCarType(const CarScripObj* item) const {
    const auto it = std::find(carsFromCheapest.begin(), carsFromCheapest.end(), item);
    // Searches by pointer, so only an entry taken from this catalogue is found; an equal copy of a
    // car gives "-1".
    return it == carsFromCheapest.end() ? "-1" : std::to_string(it - carsFromCheapest.begin());
}

bool ShopHandler::IsExistingCarInCarsFromCheapest(const CarScripObj* obj) const {
    return std::find(carsFromCheapest.begin(), carsFromCheapest.end(), obj) != carsFromCheapest.end();
}

// --- the market screen ---

std::vector<CarGeneratedItem>* ShopHandler::CurrentList() const {
    GameData* data = Record();
    if (!data) return nullptr;
    // Points into the record itself, so a change made through it changes the game data, and a
    // refresh replaces what it shows.
    return currentPage == ShopType::New ? &data->newCarsInShop : &data->usedCarsInShop;
}

bool ShopHandler::IsLocked(const CarGeneratedItem& item, std::int32_t highestLevel) const {
    const CarScripObj* car = GetCarWhichIndexIs(item.carTypeIndex);
    // A model the catalogue lacks (a damaged save) can never be bought.
    return !car || highestLevel < car->carLevel;
}

void ShopHandler::ShowShop(ShopType shopType) {
    // Set before the events go out, so that listeners asking for the current list get the new
    // page.
    currentPage = shopType;
    OnMarketChanged.raise(MarketEvent::Shown);
    EnableNeededExposers();
    HighlightActiveShopPanel();
}

void ShopHandler::ShowShop_UsedIsOne_NewIsTwo(std::int32_t shopType) {
    // Any value other than 2 opens the used cars.
    ShowShop(shopType == 2 ? ShopType::New : ShopType::Used);
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMouseClip();
    OnMarketChanged.raise(MarketEvent::ListToTop);
}

void ShopHandler::ResetShopToStartPage() {
    currentPage = ShopType::Used;
    ShowShop(currentPage);
}

void ShopHandler::EnableNeededExposers() {
    OnMarketChanged.raise(MarketEvent::StandsNeeded);
}

void ShopHandler::DisableAllExposers() {
    OnMarketChanged.raise(MarketEvent::StandsReleased);
}

void ShopHandler::HighlightActiveShopPanel() {
    OnMarketChanged.raise(MarketEvent::Tabs);
}

// Runs on every OnMoneyChanged, including the one raised in the middle of BuyOffer(), when the
// price is paid but the offer is still in the list.
void ShopHandler::UpdateShopPricesColor() {
    OnMarketChanged.raise(MarketEvent::Prices);
}

namespace {
void ToLaptop(MessageHandler* panel, MittenteMessaggio who, const std::string& text, int seconds) {
    if (panel) panel->SendMessageToUser(who, TipiDiMessaggio::Errore, text, seconds);
}
} // namespace

// Checks in a fixed order: offer exists, level, money. Try stops after the checks and changes
// nothing; Execute repeats them, because the state may have changed since the trial, and then
// pays, moves the car and saves.
CommandResult ShopHandler::BuyOffer(ShopType page, std::int32_t offerIndex, CommandMode mode) {
    GameData* data = Record();
    std::vector<CarGeneratedItem>* list = !data                   ? nullptr
                                          : page == ShopType::New ? &data->newCarsInShop
                                                                  : &data->usedCarsInShop;
    if (!list || offerIndex < 0 || offerIndex >= static_cast<std::int32_t>(list->size()))
        return CommandResult::Fail(CommandError::NotFound);
    // A copy, not a reference: the entry is removed from this list before the car is added to the
    // inventory.
    const CarGeneratedItem offer = (*list)[static_cast<size_t>(offerIndex)];
    if (IsLocked(offer, HighestExposerLevel()))
        return CommandResult::Fail(CommandError::LevelTooLow,
                                   "Il livello del tuo espositore e' troppo basso, potenzialo!");
    CurrencyHandler* wallet = CurrencyHandler::SINGLETON.get();
    if (!wallet || !wallet->HasEnoughtMoneysToReach(offer.price))
        return CommandResult::Fail(CommandError::NotEnoughMoney, "Non possiedi abbastanza soldi!");
    if (mode == CommandMode::Try) return CommandResult::Ok(offer.price);

    // Checked just above, yet the wallet has the last word: the car is never handed over for free.
    if (!wallet->RemoveMoneys(offer.price))
        return CommandResult::Fail(CommandError::NotEnoughMoney, "Non possiedi abbastanza soldi!");
    // The car changes lists only after the payment succeeded, so a refused payment leaves both the
    // offer and the inventory untouched.
    if (page == ShopType::New)
        data->RemoveCarFromNewCarsInShopAt(static_cast<size_t>(offerIndex));
    else
        data->RemoveCarFromUsedCarsInShopAt(static_cast<size_t>(offerIndex));
    data->AddCarFromCarsInInventoryAt(offer);
    // Saved once money, offer list and inventory agree, so no half-finished purchase is written
    // here.
    Save();
    ShowShop(currentPage);
    return CommandResult::Ok(offer.price);
}

void ShopHandler::StartBuyProcess(std::int32_t buttonID) {
    const CommandResult check = BuyOffer(currentPage, buttonID, CommandMode::Try);
    if (check.error == CommandError::NotFound) return;
    if (check.error == CommandError::LevelTooLow) {
        ToLaptop(laptopMessageHandler.get(), MittenteMessaggio::Mercato, check.message, 6);
        return;
    }
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMouseClip();
    // Missing offers and low levels were handled above, so the failure left here is a lack of
    // money.
    if (!check) {
        ToLaptop(laptopMessageHandler.get(), MittenteMessaggio::Banca, check.message, 4);
        return;
    }
    // Remembers a position, not the car, so it is meaningful only while the page and its list stay
    // the same.
    selectedCarID = buttonID;
    OnMarketChanged.raise(MarketEvent::ConfirmAsked);
}

void ShopHandler::HandleItemBuy() {
    // Goes through the full set of checks again rather than relying on the earlier trial; the
    // wallet or the list may have changed while the confirmation was open.
    const CommandResult bought = BuyOffer(currentPage, selectedCarID, CommandMode::Execute);
    if (bought) {
        if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayOggettoComperatoClip();
        return;
    }
    if (bought.error == CommandError::NotFound) {
        eng::logWarning("ShopHandler: the confirmed offer ", selectedCarID, " is no longer on the market");
        return;
    }
    // The panel opened on a check that no longer holds (the wallet shrank, or the
    // level fell): the player learns why, and nothing was paid.
    ToLaptop(laptopMessageHandler.get(),
             bought.error == CommandError::LevelTooLow ? MittenteMessaggio::Mercato
                                                       : MittenteMessaggio::Banca,
             bought.message, bought.error == CommandError::LevelTooLow ? 6 : 4);
}
