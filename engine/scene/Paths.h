#pragma once
// Where the program keeps its files: the persistent data folder (saves, caches,
// the local game services) and the folder of designer data (data/).
#include <filesystem>
#include <optional>
#include <vector>

namespace eng {

struct Paths {
    /// The per-user folder for saves; set by the program from --data-dir.
    static const std::filesystem::path& persistentDataPath();
    static void setPersistentDataPath(std::filesystem::path p);
    /// The read-only designer data folder (catalogues, config).
    static const std::filesystem::path& dataPath();
    static void setDataPath(std::filesystem::path p);
    /// Files the build makes from the designer data (baked navigation meshes), read only:
    /// `prebuilt/` beside the data folder, in a build tree and in an install alike.
    static std::filesystem::path prebuiltPath();

    /// The places a data folder may be, in order: `data/` beside the executable
    /// (a build tree), `../share/<program>/data` from the executable's folder (an
    /// install moved as a whole), then `installedData` (the configured install
    /// prefix; skipped when empty).
    static std::vector<std::filesystem::path>
    dataFolderCandidates(const std::filesystem::path& executable, const std::string& program,
                         const std::filesystem::path& installedData);
    /// The first candidate holding `marker` (a file every data folder has); nullopt when none does.
    static std::optional<std::filesystem::path>
    findDataFolder(const std::vector<std::filesystem::path>& candidates, const std::filesystem::path& marker);
    /// This process's executable (through /proc/self/exe); `fallback` when that cannot be read.
    static std::filesystem::path executablePath(const std::filesystem::path& fallback);
};

} // namespace eng
