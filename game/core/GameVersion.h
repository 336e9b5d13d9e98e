#pragma once
// The version of this build, compared with the published latest version.
namespace game_version {
inline constexpr const char* kVersion = "0.1.0";
}
