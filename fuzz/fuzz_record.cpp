// The record reader alone, on plain JSON (what the decoder hands it).
#include "game/core/RecordRepair.h"
#include "game/core/SaveCodec.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    auto record = SaveCodec::FromJson(json);
    if (!record) return 0;
    // Written and read back, a record is the same record (an unset background
    // path reads back as the empty text, so set it first).
    if (!record->savePCbackgroundPath) record->savePCbackgroundPath = "";
    auto back = SaveCodec::FromJson(SaveCodec::ToJson(*record));
    if (!back || !(*back == *record)) __builtin_trap();
    RecordRepair::Repair(*back);
    for (const auto* list : {&back->newCarsInShop, &back->usedCarsInShop})
        if (list->size() > RecordRepair::kMarketCapacity) __builtin_trap();
    return 0;
}
