/*
 * Answers the market's requests from what the test has plugged in, with the engine's random source
 * behind any draw left unset. The fake only points at the catalogue and does not own it.
 */
#include "tests/testsupport/MarketServicesFake.h"

#include "engine/math/Random.h"

namespace testsupport {

std::vector<const CarScripObj*> MarketServicesFake::Catalogue() {
    std::vector<const CarScripObj*> cars;
    // Without a catalogue the list is empty. The pointers lead into the test's own vector, so
    // growing it would leave them dangling.
    if (catalogue)
        for (const CarScripObj& car : *catalogue)
            cars.push_back(&car);
    return cars;
}

std::int32_t MarketServicesFake::RandomInt(std::int32_t a, std::int32_t b) {
    return randomInt ? randomInt(a, b) : eng::Random::range(a, b);
}

float MarketServicesFake::RandomFloat(float a, float b) {
    return randomFloat ? randomFloat(a, b) : eng::Random::range(a, b);
}

std::shared_ptr<MarketServicesFake> FakeMarket(std::function<GameData*()> record,
                                               const std::vector<CarScripObj>& catalogue) {
    auto fake = std::make_shared<MarketServicesFake>();
    fake->record = std::move(record);
    fake->catalogue = &catalogue;
    return fake;
}

} // namespace testsupport
