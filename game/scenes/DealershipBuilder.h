#pragma once
// Turns the town's dealership buildings into working ones: a stand model, an
// ExposerHandler and a tablet on every exposer point, the doors, a computer on
// every desk, the sale panel of each building for sale and the manager that keeps
// exactly one building in use.
#include <memory>
#include <vector>

struct TownScene;
class TownLayout;
class DealershipModelHandler;
class DealershipStock;
class DealershipAccounts;
class ComputerScreens;
class ShopHandler;
class MessageHandler;
class ExposerHandler;
struct TownPoint;
namespace eng {
class GameObject;
class Texture;
} // namespace eng

namespace dealershipbuilder {

/// The market's view of the building in use (CarDealerHandler.SINGLETON and the inventory).
std::shared_ptr<DealershipStock> ActiveDealershipStock();
/// The bank's sums over the building in use, the wallet and the inventory.
std::shared_ptr<const DealershipAccounts> AccountsInUse();
/// The inventory and the reward wheel of the scene, for its computers.
std::shared_ptr<ComputerScreens> ScreensInUse();

/// Makes the exposer point `exposer` (child 0 its turntable, child 1 where a customer
/// stands) a stand: the level disc, a plinth and, at `tabletPoint`, the tablet.
ExposerHandler* BuildStand(eng::GameObject* exposer, const TownPoint* tabletPoint,
                           const std::vector<std::shared_ptr<eng::Texture>>& pictures);

/// Builds the components of every building of `town` (made from `layout`) and returns
/// the manager. `pictures` are the market stands' live pictures (the tablets show one).
/// `shop` (the market) is handed the building in use; `computers` builds the desk
/// computers (false in light test scenes).
DealershipModelHandler* Build(const TownLayout& layout, TownScene& town, ShopHandler* shop,
                              const std::vector<std::shared_ptr<eng::Texture>>& pictures,
                              bool computers = true);

} // namespace dealershipbuilder
