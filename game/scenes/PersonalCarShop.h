#pragma once
// Builds the personal-car shop on the kiosk of the car lot: its screen, the component
// behind it, and the owned car waiting at the lot for the player when the game starts.
#include <memory>
#include <vector>

namespace eng {
class Texture;
}
struct TownScene;
class CarSpawnerHandler;
class MessageHandler;
class PlayerController;
class RewardedAdService;

/// `pictures` are the market stands' live pictures; `ads` pays for test drives.
CarSpawnerHandler* BuildPersonalCarShop(const TownScene& town,
                                        const std::vector<std::shared_ptr<eng::Texture>>& pictures,
                                        std::shared_ptr<RewardedAdService> ads, MessageHandler* messages);

/// The most recently bought personal car of the record, at the shop's spawn point and
/// handed to the player; nothing when the player owns none.
void SpawnOwnedPersonalCar(CarSpawnerHandler& shop, PlayerController& player);
