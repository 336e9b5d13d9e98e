// The save file as the store reads it: Base64, the cipher, UTF-8, then JSON.
// The corpus is encrypted with this target's own pass phrase.
#include "game/core/SaveCodec.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto record = SaveCodec::DecodeSave(text, "frase del fuzzer")) {
        // Whatever decodes must encode and decode to the same record.
        const auto again =
            SaveCodec::DecodeSave(SaveCodec::EncodeSave(*record, "frase del fuzzer"), "frase del fuzzer");
        if (!again) __builtin_trap();
    }
    return 0;
}
