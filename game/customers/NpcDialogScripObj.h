#pragma once
// The lines customers say after trying to buy a car, sorted by outcome, each with
// the emoticons that may follow it. Read from data/dialogs.json as strictly as the
// car catalogues: every category needs at least one line and one picture number,
// and a broken file stops start-up with one line naming the file and the entry:
//   data/dialogs.json: boughtCarDialogs entry 3: missing field text
#include "engine/audio/AudioClip.h"
#include "engine/scene/Prefab.h"
#include "game/core/Catalogue.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct NpcDialogScripObj {
    struct SingleDialogStruct {
        std::string text;
        eng::AudioClipPtr audio; ///< voice line; none ship today
    };
    /// One entry per language; only the first is used.
    struct DialogsStruct {
        std::vector<SingleDialogStruct> traductions;
    };
    /// What a customer gets: the line and the emoticon picked for it.
    struct DialogWithSpriteStruct {
        explicit DialogWithSpriteStruct(const SingleDialogStruct& dialog)
            : sprite(-1), text(dialog.text), audio(dialog.audio) {}
        int sprite;
        std::string text;
        eng::AudioClipPtr audio;
    };

    /// Emoticons of the text widgets' sprite sheet (IconArt's EmoticonSheet).
    static constexpr int kSpriteCount = 16;

    /// The speech bubble: a world-space panel whose child 0 has the text widget as child 0.
    eng::Prefab dialogOnTheFlyPrefab;
    std::vector<DialogsStruct> emptyDealershipDialogs;
    std::vector<DialogsStruct> boughtCarDialogs;
    std::vector<DialogsStruct> tooManyKmsDialogs;
    std::vector<DialogsStruct> tooExpensiveDialogs;
    std::vector<int> emptyDealershipSprites;
    std::vector<int> boughtCarSprites;
    std::vector<int> tooManyKmsSprites;
    std::vector<int> tooExpensiveSprites;
};

/// Parses dialog text; `fileName` only names the file in the error line.
LoadResult<NpcDialogScripObj> ParseNpcDialogs(std::string_view text, std::string_view fileName);
/// Reads and parses data/dialogs.json (a missing or unreadable file is an error).
LoadResult<NpcDialogScripObj> LoadNpcDialogs(const std::filesystem::path& file);
