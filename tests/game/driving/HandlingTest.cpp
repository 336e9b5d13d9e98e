// Every personal car driven on a long flat road: 0-100 km/h, top speed and braking
// from 100 km/h, measured as a road test would. Dearer cars must be quicker and
// faster, and every car must brake like a car on road tyres (0.9-1.2 g).
#include "DrivingFixture.h"

#include "game/core/Catalogue.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace eng;

namespace {

struct Figures {
    float zeroTo100 = -1; // s
    float topSpeed = 0;   // km/h
    float brakeMetres = -1;
    float brakeG = 0;
};

} // namespace

TEST_F(DrivingTest, PersonalCarsBrakeLikeCarsAndGetFasterWithPrice) {
    auto cars =
        LoadPersonalCarCatalogue(std::filesystem::path(AUTOSALONE_SOURCE_DIR) / "data/personal_cars.json");
    ASSERT_TRUE(cars.ok()) << cars.error;
    std::sort(cars.value.begin(), cars.value.end(),
              [](const PersCarScripObj& a, const PersCarScripObj& b) { return a.carPrice < b.carPrice; });
    std::vector<Figures> all;
    for (const PersCarScripObj& e : cars.value) {
        SCOPED_TRACE(e.carName);
        Runtime::reset();
        ground();
        VehicleControl* car = spawn(e, {0, 0.3f, -990});
        steps(50);
        car->EnterInCar();
        Figures f;
        // Full throttle for 30 s, or until the speed stops rising.
        float bestAt = 0;
        for (int i = 0; i < 1500; ++i) {
            car->SetAccelleration(1);
            steps(1);
            const float kmh = glm::length(car->body()->velocity()) * 3.6f;
            if (f.zeroTo100 < 0 && kmh >= 100) f.zeroTo100 = static_cast<float>(i + 1) * 0.02f;
            if (kmh > f.topSpeed + 0.2f) {
                f.topSpeed = kmh;
                bestAt = static_cast<float>(i) * 0.02f;
            }
            if (static_cast<float>(i) * 0.02f - bestAt > 3) break;
        }
        // Brake from 100 km/h on a fresh run.
        Runtime::reset();
        ground();
        car = spawn(e, {0, 0.3f, -990});
        steps(50);
        car->EnterInCar();
        for (int i = 0; i < 1500 && glm::length(car->body()->velocity()) * 3.6f < 100; ++i) {
            car->SetAccelleration(1);
            steps(1);
        }
        const float v0 = glm::length(car->body()->velocity());
        const glm::vec3 from = car->transform().position();
        for (int i = 0; i < 500; ++i) {
            car->SetAccelleration(-1);
            steps(1);
            if (glm::length(car->body()->velocity()) < 0.3f) break;
        }
        const float v1 = glm::length(car->body()->velocity());
        f.brakeMetres = glm::length(car->transform().position() - from);
        f.brakeG = (v0 * v0 - v1 * v1) / (2 * f.brakeMetres) / 9.81f;
        // Scaled to exactly 100 km/h, as the figures are quoted.
        const float v100 = 100 / 3.6f;
        f.brakeMetres *= (v100 * v100) / (v0 * v0);
        std::printf("%-12s %7d $  0-100 %5.2f s  top %5.1f km/h  100-0 %5.1f m (%.2f g)\n", e.carName.c_str(),
                    e.carPrice, static_cast<double>(f.zeroTo100), static_cast<double>(f.topSpeed),
                    static_cast<double>(f.brakeMetres), static_cast<double>(f.brakeG));
        EXPECT_GT(f.zeroTo100, 0) << "reaches 100 km/h";
        EXPECT_GE(f.brakeG, 0.9f);
        EXPECT_LE(f.brakeG, 1.2f);
        all.push_back(f);
    }
    for (size_t i = 1; i < all.size(); ++i) {
        SCOPED_TRACE(cars.value[i].carName);
        EXPECT_GT(all[i].topSpeed, all[i - 1].topSpeed) << "dearer is faster";
        EXPECT_LT(all[i].zeroTo100, all[i - 1].zeroTo100) << "dearer is quicker";
    }
}
