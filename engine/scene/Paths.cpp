#include "engine/scene/Paths.h"

#include <cstdlib>

namespace eng {
namespace {
std::filesystem::path& persistent() {
    static std::filesystem::path p = [] {
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            return std::filesystem::path(xdg) / "autosalone";
        if (const char* home = std::getenv("HOME"); home && *home)
            return std::filesystem::path(home) / ".local" / "share" / "autosalone";
        return std::filesystem::temp_directory_path() / "autosalone";
    }();
    return p;
}
std::filesystem::path& data() {
    static std::filesystem::path p = "data";
    return p;
}
} // namespace

const std::filesystem::path& Paths::persistentDataPath() {
    return persistent();
}
void Paths::setPersistentDataPath(std::filesystem::path p) {
    persistent() = std::move(p);
}
const std::filesystem::path& Paths::dataPath() {
    return data();
}
void Paths::setDataPath(std::filesystem::path p) {
    data() = std::move(p);
}

} // namespace eng
