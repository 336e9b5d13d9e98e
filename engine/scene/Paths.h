#pragma once
// Where the program keeps its files: the persistent data folder (saves, caches,
// the local game services) and the folder of designer data (data/).
#include <filesystem>

namespace eng {

struct Paths {
    /// The per-user folder for saves; set by the program from --data-dir.
    static const std::filesystem::path& persistentDataPath();
    static void setPersistentDataPath(std::filesystem::path p);
    /// The read-only designer data folder (catalogues, config).
    static const std::filesystem::path& dataPath();
    static void setDataPath(std::filesystem::path p);
};

} // namespace eng
