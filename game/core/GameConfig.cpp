#include "game/core/GameConfig.h"

Config& GameConfig() {
    static Config config;
    return config;
}
