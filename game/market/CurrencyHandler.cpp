/*
 * Changes the balance held in the game record and raises OnMoneyChanged after each change, so
 * listeners read the new amount. One instance serves as SINGLETON, and a later duplicate destroys
 * its own object. Spending is refused when the balance is too small, and a discounted purchase
 * also reports its incentive on screen. Entering the game scene schedules a check that lifts a
 * negative balance to 500,000.
 */
#include "game/market/CurrencyHandler.h"

#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Time.h"
#include "game/core/DataHandler.h"
#include "game/core/GameManager.h"
#include "game/core/MessageHandler.h"
#include "game/online/InternetHandler.h"

#include <cmath>
#include <limits>

eng::Ref<CurrencyHandler> CurrencyHandler::SINGLETON;
eng::Event<> CurrencyHandler::OnMoneyChanged;

namespace {
// The message is dropped silently when the handler or its panel is absent; the callers have
// already changed the balance by then.
void toScreenPanel(MittenteMessaggio who, TipiDiMessaggio type, const std::string& text, int seconds) {
    if (InternetHandler::SINGLETON && InternetHandler::SINGLETON->screenSpaceMessageHandler)
        InternetHandler::SINGLETON->screenSpaceMessageHandler->SendMessageToUser(who, type, text, seconds);
}

} // namespace

void CurrencyHandler::awake() {
    if (SINGLETON && SINGLETON != this) {
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
    GameManager::OnGameSceneEntered.add(this, 0, [this] { CheckIfPlayerIsBrokeOnNextFrame(); });
}

void CurrencyHandler::onDestroy() {
    GameManager::OnGameSceneEntered.remove(this, 0);
    // A destroyed duplicate must not clear the reference to the surviving instance.
    if (SINGLETON == this) SINGLETON.reset();
}

void CurrencyHandler::AddMoneys(std::int32_t add) {
    if (!DataHandler::data) return;
    DataHandler::data->AddMoneyInWallet(add);
    OnMoneyChanged.raise();
}

bool CurrencyHandler::RemoveMoneys(std::int32_t rem) {
    // A negative price would pay the buyer: no purchase costs less than nothing.
    if (!DataHandler::data || rem < 0 || DataHandler::data->moneyInWallet < rem) return false;
    DataHandler::data->RemoveMoneyInWallet(rem);
    OnMoneyChanged.raise();
    return true;
}

// With rem 25,000, money 100,000 and rate 0.5, the share is 0.25 and the incentive 0.25 * 0.5 *
// 25,000 = 3,125. Doubling rem at the same balance quadruples it.
std::int32_t CurrencyHandler::Incentive(std::int32_t rem, std::int32_t money, float rate) {
    // Left to right in 32-bit floats: (rem / money) * rate * rem. A zero balance
    // (only with rem 0) gives 0/0; that incentive is 0, not NaN's undefined cast.
    const float share = static_cast<float>(rem) / static_cast<float>(money);
    return eng::math::truncToInt(share * rate * static_cast<float>(rem));
}

bool CurrencyHandler::RemoveMoneys(std::int32_t rem, float incentiviRate,
                                   const std::string& motivoIncentivi) {
    if (!DataHandler::data || rem < 0 || DataHandler::data->moneyInWallet < rem) return false;
    // Computed before the money leaves, because the share is measured against the balance before
    // the purchase.
    const std::int32_t incentive = Incentive(rem, DataHandler::data->moneyInWallet, incentiviRate);
    // The subtraction runs in 64 bits, since a negative incentive could push the price past the
    // 32-bit range.
    DataHandler::data->RemoveMoneyInWallet(GameData::SaturatedMoney(std::int64_t{rem} - incentive));
    OnMoneyChanged.raise();
    toScreenPanel(MittenteMessaggio::Banca, TipiDiMessaggio::Successo,
                  "Hai ricevuto un incentivo di " + std::to_string(incentive) + "$ " + motivoIncentivi, 6);
    return true;
}

std::int32_t CurrencyHandler::GetMoneys() const {
    return DataHandler::data ? DataHandler::data->moneyInWallet : 0;
}

bool CurrencyHandler::HasEnoughtMoneysToReach(std::int32_t target) const {
    return GetMoneys() >= target;
}

void CurrencyHandler::CheckIfPlayerIsBrokeOnNextFrame() {
    invoke("CheckIfPlayerIsBroke", eng::Time::deltaTime(), [this] { CheckIfPlayerIsBroke(); });
}

void CurrencyHandler::CheckIfPlayerIsBroke() {
    if (!DataHandler::data) return;
    const std::int32_t money = DataHandler::data->moneyInWallet;
    if (money >= 0) return;
    // Below -2,146,983,647 the gap to 500,000 does not fit in 32 bits.
    const std::int64_t gap = 500000 - std::int64_t{money};
    if (gap <= std::numeric_limits<std::int32_t>::max()) {
        // A balance of -200 gives a gap of 500,200 and ends at 500,000. AddMoneys() raises the
        // event itself, while the other branch writes the field directly and has to raise its own.
        AddMoneys(static_cast<std::int32_t>(gap));
    } else {
        DataHandler::data->moneyInWallet = 500000;
        OnMoneyChanged.raise();
    }
    toScreenPanel(
        MittenteMessaggio::Bug, TipiDiMessaggio::Errore,
        "Mi dispiace, sei andato in banca rotta per colpa di un bug, verrai rimesso in positivo con "
        "500.000$ bonus per scusarmi del disagio.",
        10);
}
