#pragma once
// The drivable template of a personal car: the look of the catalogue entry plus
// a rigid body, a box for the shell, the vehicle controller (which makes the four
// wheel colliders at the visual wheels when it starts) and the engine sounds.
#include "engine/scene/Prefab.h"

struct PersCarScripObj;

/// Layer of drivable cars: the chase camera's line of sight looks through them.
inline constexpr int kVehicleLayer = 8;

eng::Prefab DrivableCarPrefab(const PersCarScripObj& car);
