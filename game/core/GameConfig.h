#pragma once
// The settings of this run: data/config.json plus the --set overrides, loaded
// once by the program before the first scene is built.
#include "game/core/Config.h"

Config& GameConfig();
