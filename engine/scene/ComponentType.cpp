#include "engine/scene/ComponentType.h"

#include <cstddef>

namespace eng::detail {
namespace {
// Enough for every component type of a game; types past it fall back to dynamic_cast.
constexpr std::uint32_t kMaxTypes = 1024;
// Atomic cells: lookups may come from more than one thread; racing writers store the same answer.
std::atomic<std::uint8_t> g_table[kMaxTypes * kMaxTypes];
std::atomic<std::uint32_t> g_next{0};

std::size_t cell(std::uint32_t concrete, std::uint32_t queried) {
    return static_cast<std::size_t>(concrete) * kMaxTypes + queried;
}
} // namespace

std::uint32_t nextComponentTypeId() {
    return g_next.fetch_add(1, std::memory_order_relaxed) + 1;
}

Castable castable(std::uint32_t concrete, std::uint32_t queried) {
    if (concrete == 0 || concrete >= kMaxTypes || queried >= kMaxTypes) return Castable::Unknown;
    return static_cast<Castable>(g_table[cell(concrete, queried)].load(std::memory_order_relaxed));
}

void rememberCastable(std::uint32_t concrete, std::uint32_t queried, bool yes) {
    if (concrete == 0 || concrete >= kMaxTypes || queried >= kMaxTypes) return;
    g_table[cell(concrete, queried)].store(static_cast<std::uint8_t>(yes ? Castable::Yes : Castable::No),
                                           std::memory_order_relaxed);
}

} // namespace eng::detail
