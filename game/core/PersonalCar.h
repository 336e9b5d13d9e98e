#pragma once
// A drivable car the player owns, by its personal-car catalogue id.
#include <cstdint>
#include <string>

class PersonalCar {
  public:
    std::int32_t ID = 0; ///< PersCarScripObj::carIndex of the owned model

    explicit PersonalCar(std::int32_t id) : ID(id) {}

    /// ID as decimal text (the cloud save's form).
    std::string GetAllResources() const { return std::to_string(ID); }

    bool operator==(const PersonalCar&) const = default;
};
