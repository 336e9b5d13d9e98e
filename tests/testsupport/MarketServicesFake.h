#pragma once
// Market services a test controls: its own record, catalogue and draws, and a
// count of saves. Unset draws fall back to the engine's random source.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/core/CarScripObj.h"
#include "game/core/GameData.h"
#include "game/market/ShopHandler.h"

namespace testsupport {

class MarketServicesFake final : public MarketServices {
  public:
    /// The record the market works on; nullptr means none is loaded.
    std::function<GameData*()> record;
    /// The catalogue, read when the market starts; it must outlive the market.
    const std::vector<CarScripObj>* catalogue = nullptr;
    std::function<std::int32_t(std::int32_t, std::int32_t)> randomInt;
    std::function<float(float, float)> randomFloat;
    int saves = 0;

    GameData* Record() override { return record ? record() : nullptr; }
    std::vector<const CarScripObj*> Catalogue() override;
    void SaveGame() override { ++saves; }
    std::int32_t RandomInt(std::int32_t a, std::int32_t b) override;
    float RandomFloat(float a, float b) override;
};

/// A fake over `record` and `catalogue`, as most market tests want it.
std::shared_ptr<MarketServicesFake> FakeMarket(std::function<GameData*()> record,
                                               const std::vector<CarScripObj>& catalogue);

} // namespace testsupport
