#pragma once
// Checks of a caller's mistake that hold in every build, unlike assert: the
// check logs an error naming the place and the fix, and the function returns
// without doing the harm (a shift past 31 bits, a list read out of range, a
// physics change in the middle of a step). Keep assert for what cannot happen.
//
//   void GameObject::setLayer(int layer) {
//       ENG_FAIL_COND_MSG(layer < 0 || layer > 31, "layers are 0..31");
//       ...
//   }
#include "engine/scene/Log.h"

namespace eng::detail {
template <class M> void checkFailed(const char* file, int line, const char* condition, const M& message) {
    logError(file, ":", line, ": ", message, " (", condition, ")");
}
} // namespace eng::detail

/// Logs and returns from a void function when `cond` holds.
#define ENG_FAIL_COND_MSG(cond, message)                                                                     \
    do {                                                                                                     \
        if (cond) [[unlikely]] {                                                                             \
            ::eng::detail::checkFailed(__FILE__, __LINE__, #cond, message);                                  \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)

/// Logs and returns `value` when `cond` holds.
#define ENG_FAIL_COND_V_MSG(cond, value, message)                                                            \
    do {                                                                                                     \
        if (cond) [[unlikely]] {                                                                             \
            ::eng::detail::checkFailed(__FILE__, __LINE__, #cond, message);                                  \
            return value;                                                                                    \
        }                                                                                                    \
    } while (false)
