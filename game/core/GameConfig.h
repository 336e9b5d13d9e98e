#pragma once
// The settings of this run: data/config.json plus the --set overrides, loaded
// once by the program before the first scene is built.
#include "game/core/Config.h"

#include <string>
#include <vector>

Config& GameConfig();

/// Settings the code reads with a built-in default, so data/config.json need
/// not list them; any other key given to --set is most likely a typo.
const std::vector<std::string>& SettingsWithDefaults();

/// Why the save pass phrase of `config` cannot be used (missing, blank, not
/// UTF-8 text), or empty when it can. Never contains the phrase itself.
std::string SavePassphraseProblem(const Config& config);
