#pragma once
// The game's own file picker: a screen-space panel that browses the folders of
// this computer and lets the player choose one file (the computer's background
// picture). Folders come first, then the files that pass the filters; ".."
// climbs one folder. Paths are only ever handed to the file system as data.
//
//   FilePicker::Options o;
//   o.filters = {{"Immagini", {".jpg", ".png"}}};
//   FilePicker* picker = FilePicker::Show(o);
//   auto outcome = picker->Outcome();   // outcome->done, outcome->paths
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng::ui {
class Button;
class RectTransform;
class Text;
} // namespace eng::ui

class FilePicker : public eng::Component {
  public:
    struct Filter {
        std::string name;
        std::vector<std::string> extensions; ///< with the dot; matched without regard to case
    };
    struct Options {
        std::vector<Filter> filters;
        bool showAllFilesFilter = false; ///< also accept every file
        bool allowMultiSelection = false;
        std::string initialPath; ///< empty: the user's home folder
        std::string title;
        std::string loadButtonText = "Load";
        std::string cancelButtonText = "Annulla";
    };
    struct Entry {
        std::string name;
        std::filesystem::path path;
        bool folder = false;
    };
    /// How the picker closed: done once confirmed or cancelled; paths empty when cancelled.
    struct Result {
        bool done = false;
        std::vector<std::string> paths;
    };

    /// Rows shown at most per folder, so a huge folder cannot stall the game.
    static constexpr std::size_t kMaxEntries = 1000;

    /// Builds the panel on its own screen canvas and opens the starting folder.
    static FilePicker* Show(const Options& options);

    /// Sub-folders first, then the files that pass the filters, each sorted by
    /// name; hidden entries are left out. A folder that cannot be read gives nothing.
    static std::vector<Entry> ListFolder(const std::filesystem::path& folder,
                                         const std::vector<Filter>& filters, bool allFiles);
    static bool PassesFilters(const std::string& fileName, const std::vector<Filter>& filters, bool allFiles);
    /// $HOME, or the root folder when it is not set.
    static std::filesystem::path HomeFolder();

    void onDestroy() override;

    const Options& GetOptions() const { return options; }
    const std::filesystem::path& CurrentFolder() const { return currentFolder; }
    const std::vector<Entry>& Entries() const { return entries; }
    /// The picked files so far (at most one without multi-selection).
    const std::vector<std::filesystem::path>& Selection() const { return selection; }
    std::shared_ptr<const Result> Outcome() const { return result; }

    void OpenFolder(const std::filesystem::path& folder);
    void GoUp();
    /// A folder row opens the folder; a file row selects (or, with
    /// multi-selection, toggles) the file.
    void Choose(std::size_t entryIndex);
    /// The confirm button: closes with the selection; does nothing while none is chosen.
    void Confirm();
    void Cancel();

    // The panel's widgets.
    eng::Ref<eng::ui::Text> titleText;
    eng::Ref<eng::ui::Text> pathText;
    eng::Ref<eng::ui::RectTransform> listContent;
    eng::Ref<eng::ui::Button> loadButton;
    eng::Ref<eng::ui::Button> cancelButton;

  private:
    void Close();
    void RebuildRows();
    void AddRow(const std::string& label, bool highlighted, std::function<void()> onClick);

    Options options;
    std::filesystem::path currentFolder;
    std::vector<Entry> entries;
    std::vector<std::filesystem::path> selection;
    std::vector<eng::Ref<eng::GameObject>> rows;
    std::shared_ptr<Result> result = std::make_shared<Result>();
    bool closed = false;
};
