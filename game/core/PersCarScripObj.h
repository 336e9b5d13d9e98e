#pragma once
// Catalogue entry of a drivable personal car (data/personal_cars.json).
#include <cstdint>
#include <string>
#include <vector>

struct PersCarScripObj {
    std::int32_t carIndex = 0;    ///< personal-car id, stored in PersonalCar::ID
    std::string carName;          ///< shown in the personal-car shop
    std::int32_t carPrice = 0;    ///< dollars
    std::int32_t carPower = 0;    ///< derived by Setup
    std::int32_t carWeight = 0;   ///< derived by Setup
    std::int32_t carCapacity = 0; ///< derived by Setup
    bool canChangeColor = false;  ///< the player may pick the body colour
    float rightHeightForExposer = 0;

    // What the drivable template is built from: body style and dimensions
    // (metres), the vehicle controller's carSetting.carPower and
    // carSetting.carCapacity, and the rigid body's mass (kg).
    std::string style;
    float length = 0;
    float width = 0;
    float height = 0;
    float wheelbase = 0;
    float power = 0;
    std::int32_t capacity = 0;
    float mass = 0;
    /// km/h the engine is governed to; 0 keeps the controller's limit.
    float topSpeed = 0;
    /// Brake torque per wheel (N m); 0 lets the template derive it from the mass.
    float brakePower = 0;
    /// Gear ratios, reverse first; empty keeps the controller's gearbox.
    std::vector<float> gears;

    /// Fills carPower, carCapacity and carWeight from the vehicle settings,
    /// truncating the floats toward zero.
    void Setup();
};
