#pragma once
// Component lookups by type without a dynamic_cast per component: every concrete
// type gets a small id when it is first added, and whether a concrete type
// converts to a queried one is found once with dynamic_cast, then remembered.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace eng {

class Component;

namespace detail {

/// Ids start at 1; 0 is "unknown" (treated as a cache miss every time).
std::uint32_t nextComponentTypeId();
template <class T> std::uint32_t componentTypeId() {
    static const std::uint32_t id = nextComponentTypeId();
    return id;
}

enum class Castable : std::uint8_t { Unknown, No, Yes };
// Enough for every component type of a game; types past it fall back to dynamic_cast.
inline constexpr std::uint32_t kMaxComponentTypes = 1024;
// Atomic cells: lookups may come from more than one thread; racing writers store the same answer.
extern std::atomic<std::uint8_t> g_castable[kMaxComponentTypes * kMaxComponentTypes];
/// The remembered answer for (concrete type, queried type); Unknown past the table's size.
/// Inline: every getComponent asks it once per component it passes.
inline Castable castable(std::uint32_t concrete, std::uint32_t queried) {
    if (concrete == 0 || concrete >= kMaxComponentTypes || queried >= kMaxComponentTypes)
        return Castable::Unknown;
    return static_cast<Castable>(
        g_castable[concrete * kMaxComponentTypes + queried].load(std::memory_order_relaxed));
}
void rememberCastable(std::uint32_t concrete, std::uint32_t queried, bool yes);

} // namespace detail
} // namespace eng
