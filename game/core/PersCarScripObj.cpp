/*
 * Derives the integer figures, so the vehicle settings must be filled first.
 */
#include "game/core/PersCarScripObj.h"

void PersCarScripObj::Setup() {
    carPower = static_cast<std::int32_t>(power);
    carCapacity = capacity;
    carWeight = static_cast<std::int32_t>(mass);
}
