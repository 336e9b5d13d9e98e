// Input scripts given with --script.
#include "engine/input/InputScript.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    eng::InputScript script;
    std::string error;
    // An accepted script may hold only events with a finger below kMaxFingers and a time of zero
    // or more; the negated comparison catches NaN too. A rejected one must name the line.
    if (script.parse(text, error)) {
        for (const auto& e : script.events())
            if (!(e.time >= 0) || e.finger < 0 || e.finger >= eng::InputScript::kMaxFingers) __builtin_trap();
    } else if (error.rfind("line ", 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
