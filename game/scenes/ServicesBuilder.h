#pragma once
// The game scene's online services and what shows them: the leaderboard television of
// the active building, the rewarded-ad panels, the prize wheel's panel and the start-up
// window. The platform pieces come from the settings (player.name, cloud.dir,
// ads.provider, links.*) and from the program (the desktop's link opener).
#include "engine/services/LinkOpener.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace eng {
class GameObject;
}
class SpecialDropHandler;
class RewardedAdService;
struct TownScene;

namespace services {

/// The program hands in how links are opened on this desktop; none opens nothing.
void SetLinkOpener(std::shared_ptr<eng::LinkOpener> opener);

/// Builds the services into the game scene: a leaderboard television in every building
/// (shown with its building), the ad panels, the panel of the scene's reward wheel and the
/// start-up window.
void BuildGameServices(TownScene& town, SpecialDropHandler* wheel);

/// The rewarded ads a feature of the scene asks for (the test drive): the scene's AdsHandler,
/// whose watched ads raise this service's OnUserRewarded too.
std::shared_ptr<RewardedAdService> MakeRewardedAdService();

/// The player's name for the leaderboard: the setting, else the account's login name.
std::string PlayerName();

} // namespace services
