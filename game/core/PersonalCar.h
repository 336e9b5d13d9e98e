#pragma once
// A drivable car the player owns, by its personal-car catalogue id, with its body colour.
#include "game/core/CarGeneratedItem.h"

#include <cstdint>
#include <string>

class PersonalCar {
  public:
    std::int32_t ID = 0; ///< PersCarScripObj::carIndex of the owned model
    /// Chosen in the shop; white for models that keep their own paint and for saves made
    /// before the colour was kept.
    CarColor carColor;

    explicit PersonalCar(std::int32_t id) : ID(id) {}
    PersonalCar(std::int32_t id, CarColor colour) : ID(id), carColor(colour) {}

    /// ID as decimal text (the cloud save's form, which has no colour).
    std::string GetAllResources() const { return std::to_string(ID); }

    bool operator==(const PersonalCar&) const = default;
};
