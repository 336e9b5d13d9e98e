/*
 * Hands out component type ids and stores the remembered cast answers that castable() reads.
 */
#include "engine/scene/ComponentType.h"

namespace eng::detail {

// Static storage starts at zero, which is Castable::Unknown, so no set-up is needed.
std::atomic<std::uint8_t> g_castable[kMaxComponentTypes * kMaxComponentTypes];

namespace {
std::atomic<std::uint32_t> g_next{0};
} // namespace

std::uint32_t nextComponentTypeId() {
    return g_next.fetch_add(1, std::memory_order_relaxed) + 1;
}

void rememberCastable(std::uint32_t concrete, std::uint32_t queried, bool yes) {
    if (concrete == 0 || concrete >= kMaxComponentTypes || queried >= kMaxComponentTypes) return;
    // Rows are concrete types: concrete 3 and queried 5 share cell 3 * 1024 + 5 = 3077.
    g_castable[concrete * kMaxComponentTypes + queried].store(
        static_cast<std::uint8_t>(yes ? Castable::Yes : Castable::No), std::memory_order_relaxed);
}

} // namespace eng::detail
