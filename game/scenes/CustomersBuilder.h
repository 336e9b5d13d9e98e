#pragma once
// The customers' side of the game scene: the subtitle panel, the bus on its road with
// its lights and engine, and the customer templates it lets off at the stop.
#include <memory>

struct TownScene;
struct NpcDialogScripObj;
class BusHandler;

namespace customers {

/// The speech bubble template: a root that turns toward the player, child 0 a
/// world-space panel facing the same way, and its child 0 the text.
void AddSpeechBubble(NpcDialogScripObj& dialogs);
/// Builds the subtitle panel, the bus and the customer templates from the town's named
/// points. Without dialog lines (data/dialogs.json unreadable) there are no customers.
BusHandler* BuildCustomers(const TownScene& town, std::shared_ptr<NpcDialogScripObj> dialogs);

} // namespace customers
