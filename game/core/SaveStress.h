#pragma once
// A debug mode for the kill test (setting debug.saveStress=yes): every frame it
// buys a car into the inventory or sells one at its mark-up, and saves. The
// worth of the player (money plus the price of every car held) never falls,
// so a save that went back in time after a crash would show.
#include "engine/scene/Runtime.h"

#include <cstdint>

class GameData;

class SaveStress : public eng::System {
  public:
    /// One buy or sale on `data`; the record is then saved by the caller.
    static void Trade(GameData& data);
    /// Money plus the price of the cars in the inventory and on the stands (64-bit: no wrap).
    static std::int64_t Worth(const GameData& data);

    void install();
    void uninstall();
    void endFrame() override;

  private:
    bool installed_ = false;
};
