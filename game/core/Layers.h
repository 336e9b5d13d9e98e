#pragma once
// Layers and tags that several parts of the game agree on. A layer is one bit of
// the 32-bit masks that physics queries and cameras take.

/// What cars roll on: roads, sidewalks, floors. Kept apart from obstacles and people so
/// ground rays and the flip check see nothing else.
inline constexpr int kGroundLayer = 9;

/// The customers' own colliders: the bus brakes for them, and drops a queued
/// customer's collider so it can pull in beside the queue.
inline constexpr int kCustomerLayer = 10;

/// Tag of the carriageway's colliders: the wheel effects choose dust and sound by it.
inline constexpr const char* kStreetTag = "street";
