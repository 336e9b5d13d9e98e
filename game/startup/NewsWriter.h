#pragma once
// Writes the news board's rich text: the title in its colour and size (with the
// game's version in place of "<game-version>"), a line feed, and the body with the
// keyword after each "+" coloured by its group. The board's scene builder runs
// WriteTextDown once; at play time the component only removes itself.
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "game/core/GameVersion.h"

#include <filesystem>
#include <string>
#include <vector>

class NewsWriter : public eng::Component {
  public:
    struct Titolo {
        std::string testo;
        eng::Color32 colore;
        /// Size in percent of the text's normal size.
        int percentualeGrandezza = 100;
    };
    struct KeyWords {
        std::vector<std::string> words;
        eng::Color32 color;
    };

    Titolo titolo;
    std::string testo;
    /// Earlier groups win when several hold a matching word.
    std::vector<KeyWords> keywords;
    /// What "<game-version>" becomes in the title.
    std::string gameVersion = game_version::kVersion;

    void start() override;

    /// "<color=#RRGGBB>", alpha left out.
    static std::string GetHTMLcolorTagOf(eng::Color32 color);
    /// The body with its "+keyword" places coloured.
    std::string GetEditedText(std::string testoModificato) const;
    /// The whole board text: title, line feed, edited body.
    std::string ComposeText() const;
    /// Puts ComposeText() into the UI text of this object.
    void WriteTextDown();

    /// Reads the title, body and keyword groups from a news file; on a missing or
    /// broken file nothing changes and the reason is returned (empty when read).
    std::string LoadContent(const std::filesystem::path& path);
};
