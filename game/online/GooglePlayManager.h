#pragma once
// The game-services side of the game: signs the player in, checks their name against
// the banned list of the version page, reports the dealership's total value to the
// leaderboard when it is a new best, shows the top three and the player's own row on
// the television of the active building, and keeps the cloud save (a one-line text of
// the essential record in the saved-game slot) and the recovery from it.
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/Prefab.h"
#include "engine/services/GameServices.h"
#include "engine/services/LinkOpener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GameData;
namespace eng {
class MeshRenderer;
class Transform;
namespace ui {
class Canvas;
class Text;
} // namespace ui
} // namespace eng

class MessageHandler;

/// What the dealership is worth as a whole: wallet, usable inventory, cars on display,
/// stands and building. The scene hands in the one that knows the buildings.
class DealershipWorth {
  public:
    virtual ~DealershipWorth() = default;
    virtual std::int64_t TotalValue() const = 0;
};

class GooglePlayManager : public eng::Component {
  public:
    enum class PlayerStates : std::int32_t { Unknown = 0, Banned = 1, Ok = 2 };

    static eng::Ref<GooglePlayManager> SINGLETON;
    /// Raised with the text read from the cloud save.
    eng::Event<const std::string&> OnDataLoaded;
    /// The player's name is on the banned list (the start-up window shows its page).
    static eng::Event<> OnPlayerBanned;
    /// A cloud save that would load is offered for recovery (the start-up window's page).
    static eng::Event<const std::string&> OnRecoveryOffered;

    eng::Ref<eng::GameObject> leaderboardContainer; ///< rows; child 0 is recordTemplate
    eng::Ref<eng::GameObject> recordTemplate;
    /// Builds a row like recordTemplate (three texts: name, value, rank).
    eng::Prefab recordPrefab;
    eng::Ref<eng::GameObject> errorPanel;
    eng::Ref<eng::ui::Text> errorText;
    eng::Ref<eng::GameObject> authenticatedPanel;
    std::map<std::string, std::string> usersNames;
    eng::Ref<eng::ui::Canvas> canvas;
    eng::Ref<eng::MeshRenderer> TVRenderer;
    PlayerStates playerState = PlayerStates::Unknown;
    eng::Transform* _transform = nullptr;
    bool isSaving = false;

    /// The platform; handed in by the scene builder before start. None means never signed in.
    std::shared_ptr<eng::GameServices> services;
    /// Opens the help page; may be none.
    std::shared_ptr<eng::LinkOpener> links;
    /// May be none (then the score is the wallet alone).
    std::shared_ptr<const DealershipWorth> worth;
    /// The computer's message panel (sign-in failures).
    eng::Ref<MessageHandler> laptopMessageHandler;
    /// The screen-space message panel (cloud saves).
    eng::Ref<MessageHandler> screenSpaceMessageHandler;
    /// Scene values: the leaderboard, the help page, and the buildings a cloud text may name.
    std::string leaderboardId = "dealership_value";
    std::string helpVideoUrl;
    std::int32_t dealershipCount = 3;

    void start() override;
    void onDestroy() override;

    /// Wallet + inventory + cars on display + stands + the building, as the scene's
    /// DealershipWorth counts them; the wallet alone without one.
    static std::int32_t GetPlayerDealershipTotalValue();
    void SendToYouTubeHelpPage();
    void CheckIfPlayerIsLegit(const std::vector<std::string>& playersBanned);

    /// Writes (true) or reads (false) the cloud save; does nothing unless signed in.
    void OpenCloudSave(bool saving);
    /// Replaces the game with the cloud text and restarts through the loading screen.
    /// A text that does not parse changes nothing and tells the player.
    void RecoverGame(const std::string& data);

    /// The six "|"-separated fields of the cloud save for this record.
    static std::string GetSaveString(const GameData& data);
    /// The record with the cloud text's fields in place of its own, or nullopt when the
    /// text is not a cloud save (wrong number of fields, a non-number, a bad car, an
    /// unknown building). Nothing is half applied.
    static std::optional<GameData> ParseSaveString(const std::string& text, const GameData& base,
                                                   std::int32_t dealershipCount);
    /// Writes the text into the live record; false (and no change) when it does not parse.
    bool LoadSaveString(const std::string& loadedData);

    void ActivateGooglePlayServices();
    void AuthenticateUser();
    void ExitWithErrorCode(const std::string& error, bool fireMessage);
    void AddScoreToDealershipValueLeaderboard();
    void AddScoreToLeaderboard(const std::string& leaderboardID, std::int32_t localScore);
    void RefreshLeaderboard();
    void UpdateState();
    void CheckIfNeededToRecoverData();
    void RecoverData(const std::string& data);
    /// The player closed the start-up window without recovering the offered cloud game:
    /// this run's game may be written to the cloud from now on.
    void RecoveryDeclined();
    /// A cloud game is offered for recovery and the player has not answered yet.
    bool IsRecoveryPending() const { return recoveryPending; }

  private:
    bool recoveryPending = false;
    void SaveOnCloud();
    void OnCloudSave(eng::SlotStatus status, const eng::SlotMeta* meta);
    void LoadCallBack(eng::SlotStatus status, const std::string& data);
    void SaveCallBack(eng::SlotStatus status, const eng::SlotMeta* meta);
    void OnScoresLoaded(const eng::LeaderboardPage& page);
    void SetRow(eng::GameObject* row, const std::string& name, std::int64_t value, int rank);
    eng::GameObject* NewRow();
};
