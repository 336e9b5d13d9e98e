#pragma once
// The save store: owns the one live game record, finds and loads it at start-up
// (or makes a fresh one), and writes it back, encrypted, whenever asked.
// Lives for the whole run (its object survives scene loads).
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/Task.h"
#include "game/core/DateText.h"
#include "game/core/GameData.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DataHandler : public eng::Component {
  public:
    /// The live record; empty until the load has finished.
    static std::unique_ptr<GameData> data;
    static eng::Ref<DataHandler> SINGLETON;
    /// Raised one frame after a car left an exposer (the inventory refreshes).
    static eng::Event<> OnCarSold;
    /// Raised when the store has something to tell the player (a file moved
    /// aside, a save that failed); the texts wait in TakeNotices until shown.
    static eng::Event<> OnNotice;
    /// Raised when the game variables are initialised on entering the game (the
    /// dealership buildings are shown and filled from here).
    static eng::Event<> OnGameVariablesInitialized;

    /// The pass phrase the file key is derived from; set from the settings, never logged.
    std::string hash;

    void awake() override;
    void onDestroy() override;
    /// The last moment to keep the record: the window closes or the game quits.
    void onApplicationQuit() override;

    /// A save is a few hundred kilobytes at most; a larger file is no save and is
    /// moved aside unread.
    static constexpr std::uintmax_t kMaxSaveBytes = 16u << 20;

    /// Creates the save folder and starts the load task.
    void GetUserData();
    eng::Task GetData();
    bool CannotLoadPath(const std::filesystem::path& path) const;
    std::optional<GameData> LoadGame(const std::filesystem::path& path) const;
    std::optional<GameData> LoadGame() const { return LoadGame(filePath); }
    /// Writes the whole record. The new text goes to a temporary file outside the
    /// save folder, is flushed to disk and then renamed over the save, so a crash
    /// leaves either the old save or the new one; a failed write keeps the old file.
    void SaveGame();

    std::string Encrypt(const std::string& input) const;
    std::optional<std::string> Decrypt(const std::string& input) const;
    static std::string GetFileName(const std::string& path);

    void InizializeGameVariables();
    void InizializeGameVariableOnNextFrame();
    void ResetLastShopRefreshTime();
    void InvokeCarSold();

    /// The save folder: "Saves" in the persistent data folder.
    static std::filesystem::path SaveFolder();
    /// Where unreadable files of the save folder are moved: outside it, so the
    /// start-up scan never meets them again, and never deleted.
    static std::filesystem::path DamagedFolder();
    /// Set when the load stopped because a file could not be read (permissions,
    /// an I/O error, a folder where the save should be) or could not be moved
    /// aside: one line naming the file and the reason. Nothing was changed on
    /// disk and there is no record; the program must stop (and print the line:
    /// the store does not log it).
    const std::string& LoadFailure() const { return loadFailure; }
    /// The Italian texts for the player not yet shown, oldest first; hands them
    /// over and forgets them. They are Bug errors of the message panel.
    std::vector<std::string> TakeNotices();
    /// The file in use (the folder until a file has been chosen).
    const std::filesystem::path& FilePath() const { return filePath; }
    /// True while a save is being written (guards against a nested save).
    bool IsSaving() const { return isSaving; }

    /// The JSON of the save that a start would pick (GameSave.json, else scanning
    /// from the last file; moving nothing), or nullopt with the reason in `why`.
    static std::optional<std::string> DescribeSave(const std::filesystem::path& folder,
                                                   const std::string& passphrase, std::string& why);
    /// Raised by the start-of-game step with the last refresh instant (the network
    /// clock arms itself with it), and when the tutorial resets that instant.
    static eng::Event<LocalDateTime> OnInizialize;
    static eng::Event<> OnResetRefreshTime;

    /// Forgets the record and the store (tests and the program's end).
    static void ForgetRecord();

  private:
    void Notify(const std::string& text);

    std::filesystem::path filePath;
    bool isSaving = false;
    bool lastSaveFailed = false; ///< the player hears of a failing save once per run of failures
    std::string loadFailure;
    std::vector<std::string> pendingNotices;
};
