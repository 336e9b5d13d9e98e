#pragma once
// Leads a new player through the first purchase and the first car on display: a
// fixed sequence of subtitles, some of which wait (polled five times a second) for
// the player to do what they ask. The computer's market and inventory buttons stay
// hidden until the sequence needs them. When it ends, or when the record says it was
// done, the component removes itself and lets the game start.
//
// The sequence is designer data (data/tutorial.json) with a layout the code relies
// on: message 7 is where a player who owns a car in the inventory resumes, message 9
// where a player with a car on display resumes.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/Catalogue.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class GameObject;
}

class TutorialHandler : public eng::Component {
  public:
    struct TutorialMessageStruct {
        /// The message in several languages; the game shows entry 0.
        std::vector<std::string> messageTraduction;
        /// Empty, or one of the names in Conditions().
        std::string condition;
    };

    static eng::Ref<TutorialHandler> SINGLETON;

    /// Resume points (see the file comment).
    static constexpr std::int32_t kInventoryResume = 7;
    static constexpr std::int32_t kShowCarResume = 9;
    /// Seconds between two checks of a waiting message.
    static constexpr float kCheckInterval = 0.2f;
    /// Tag of the object that keeps the player in the dealership while the tutorial runs.
    static constexpr const char* kColliderTag = "TutorialCollider";

    std::vector<TutorialMessageStruct> messages;
    std::string currentCondition;
    std::int32_t currentMessage = 0;
    eng::Ref<eng::GameObject> shopBTN, bankBTN, inventoryBTN;

    void awake() override;
    void start() override;
    void onDestroy() override;

    /// Ends the tutorial at once: the record says it is done, the buttons show, the game starts.
    void EndTutorial();

    /// "computer", "bank", "shop", "buyCar", "inventory", "showCar".
    static const std::vector<std::string>& Conditions();
    /// Parses the sequence; `fileName` only names the file in the error line. Every message
    /// needs a text, a known condition, and the resume points must be where the code expects.
    static LoadResult<std::vector<TutorialMessageStruct>> ParseTutorialMessages(std::string_view text,
                                                                                std::string_view fileName);
    static LoadResult<std::vector<TutorialMessageStruct>>
    LoadTutorialMessages(const std::filesystem::path& file);

  private:
    void ShowMessage();
    /// Schedules the next check, then tells whether the current condition still holds the player back.
    bool ConditionsNotPassed();
    void CheckIfPlayerCanRefreshShop();
    bool SubtitleShows(const std::string& text) const;
    bool ended = false;
};
