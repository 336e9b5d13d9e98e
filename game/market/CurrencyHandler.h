#pragma once
// The wallet: spends and earns money on the record's balance, pays incentives
// on some purchases, announces every change, and repairs a negative balance
// found on entering the game. It never saves; callers do.
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"

#include <cstdint>
#include <string>

class CurrencyHandler : public eng::Component {
  public:
    static eng::Ref<CurrencyHandler> SINGLETON;
    /// Raised after every change of the balance made through the wallet.
    static eng::Event<> OnMoneyChanged;

    void awake() override;
    void onDestroy() override;

    void AddMoneys(std::int32_t add);
    /// False and no change when the balance is below `rem` or `rem` is negative.
    bool RemoveMoneys(std::int32_t rem);
    /// Pays `rem` less an incentive that grows with the share of the balance spent,
    /// and announces the incentive with the reason appended.
    bool RemoveMoneys(std::int32_t rem, float incentiviRate, const std::string& motivoIncentivi);
    std::int32_t GetMoneys() const;
    bool HasEnoughtMoneysToReach(std::int32_t target) const;
    void CheckIfPlayerIsBrokeOnNextFrame();
    void CheckIfPlayerIsBroke();

    /// The incentive on `rem` out of a balance `money` (float arithmetic, truncated).
    static std::int32_t Incentive(std::int32_t rem, std::int32_t money, float rate);
};
