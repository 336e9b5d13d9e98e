/*
 * Holds two process-wide folders in function-local statics and works out the other locations on
 * request. The getters return references to the stored paths, so a later setter call shows through
 * them. findDataFolder only reports a folder; setDataPath must be called for it to take effect.
 */
#include "engine/scene/Paths.h"

#include <cstdlib>
#include <system_error>

namespace eng {
namespace {
// The default is computed once, on first use. An environment variable that is set but empty counts
// as unset.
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
std::filesystem::path Paths::prebuiltPath() {
    // Lexically: in a build tree data/ is a link into the sources, and ".." would leave the build.
    std::error_code ec;
    std::filesystem::path d = std::filesystem::absolute(data(), ec);
    if (ec) d = data();
    d = d.lexically_normal();
    // A trailing slash leaves an empty filename, so one more step up is needed: "/b/data/" becomes
    // "/b/data", and the result is "/b/prebuilt".
    if (d.filename().empty()) d = d.parent_path();
    return d.parent_path() / "prebuilt";
}

std::vector<std::filesystem::path> Paths::dataFolderCandidates(const std::filesystem::path& executable,
                                                               const std::string& program,
                                                               const std::filesystem::path& installedData) {
    const std::filesystem::path bin = executable.parent_path();
    std::vector<std::filesystem::path> candidates{
        bin / "data", (bin / ".." / "share" / program / "data").lexically_normal()};
    if (!installedData.empty()) candidates.push_back(installedData);
    return candidates;
}

std::optional<std::filesystem::path>
Paths::findDataFolder(const std::vector<std::filesystem::path>& candidates,
                      const std::filesystem::path& marker) {
    for (const std::filesystem::path& folder : candidates) {
        // With an error code, an unreadable candidate counts as a miss instead of throwing, and
        // the search goes on.
        std::error_code ec;
        if (std::filesystem::is_regular_file(folder / marker, ec)) return folder;
    }
    return std::nullopt;
}

std::filesystem::path Paths::executablePath(const std::filesystem::path& fallback) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self;
    return std::filesystem::absolute(fallback, ec);
}

} // namespace eng
