// Rich text of the message panel, subtitles and computer screens.
#include "engine/ui/RichText.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<eng::ui::RichChar> out;
    eng::ui::RichText::parse(text, {}, true, out);
    // Tags only ever take characters away, never add any.
    if (out.size() > eng::ui::RichText::decodeUtf8(text).size()) __builtin_trap();
    glm::vec4 colour;
    eng::ui::RichText::parseColor(text, colour);
    return 0;
}
