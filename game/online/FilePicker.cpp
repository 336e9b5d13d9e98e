/*
 * Builds a modal panel in code, lists one folder at a time and hands the player's choice back
 * through a shared result. Opening a folder normalises its path, reads its entries and rebuilds
 * the rows; clicking a row either opens another folder or changes the selection, which rebuilds
 * the rows again. Confirming copies the selection into the result, while cancelling leaves it
 * empty, and both then destroy the panel. The result outlives the panel, so a caller keeps the
 * outcome and polls its done flag rather than holding on to the picker.
 */
#include "game/online/FilePicker.h"

#include "game/content/GameArt.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/Button.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "game/content/UiFactory.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace fs = std::filesystem;
using namespace uifactory;
using eng::ui::TextAnchor;

namespace {

constexpr float kRowHeight = 56;
constexpr int kRowFont = 30;

std::string Lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the cast. Folding works byte by byte, so multi-byte letters are not matched
    // across case.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(const std::string& s, const std::string& end) {
    // The size test must come first: with a 3-character name and a 4-character ending the
    // subtraction would wrap around and compare would throw.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

} // namespace

fs::path FilePicker::HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home);
    return fs::path("/");
}

// Both sides are lowered, so "Foto.JPG" passes ".jpg". An empty extension is skipped because it
// would match every name. With no filters and allFiles false, no file passes.
bool FilePicker::PassesFilters(const std::string& fileName, const std::vector<Filter>& filters,
                               bool allFiles) {
    if (allFiles) return true;
    const std::string lower = Lower(fileName);
    for (const Filter& f : filters)
        for (const std::string& ext : f.extensions)
            if (!ext.empty() && EndsWith(lower, Lower(ext))) return true;
    return false;
}

// Uses the error_code forms of the file system calls, so an unreadable folder is logged instead of
// throwing into the game.
std::vector<FilePicker::Entry> FilePicker::ListFolder(const fs::path& folder,
                                                      const std::vector<Filter>& filters, bool allFiles) {
    std::vector<Entry> folders, files;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        eng::logInfo("FilePicker: cannot read ", folder.string(), ": ", ec.message());
        return {};
    }
    std::size_t seen = 0;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            eng::logInfo("FilePicker: stopped reading ", folder.string(), ": ", ec.message());
            break;
        }
        // Counts every entry met, including hidden and filtered ones: reading stops at the
        // 20,001st. The order on disk is unspecified, so which entries were read by then is
        // arbitrary.
        if (++seen > 20 * kMaxEntries) break; // a folder this large is not browsed to the end
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        if (name.empty() || name[0] == '.') continue;
        // A separate error code keeps one bad entry from ending the loop. An entry whose type
        // cannot be read, such as a broken link, counts as neither folder nor file and is left
        // out. Links to folders are followed and listed as folders.
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back({name, p, true});
        else if (it->is_regular_file(typeError) && PassesFilters(name, filters, allFiles))
            files.push_back({name, p, false});
    }
    // Compares bytes, so capitals sort before small letters: "Zeta" comes before "alfa".
    const auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    // Cutting after the join drops files before folders: with 990 folders and 50 files, only the
    // first 10 files remain.
    if (folders.size() > kMaxEntries) folders.resize(kMaxEntries);
    return folders;
}

FilePicker* FilePicker::Show(const Options& options) {
    eng::ui::Canvas* canvas = ScreenCanvas("FilePicker", 100);
    eng::GameObject* root = canvas->gameObject();
    // A dimmed backdrop that also keeps clicks from reaching the game behind.
    AddImage(Fill(root, "Backdrop"), {0, 0, 0, 0.55f});

    auto* panel = Rect(root, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1200, 860});
    AddImage(panel, glm::vec4(1), GameArt::Panel(), true);
    eng::GameObject* p = panel->gameObject();

    // The picker sits on the canvas root, so destroying its own object in Close takes the whole
    // panel along.
    auto* picker = root->addComponent<FilePicker>();
    picker->options = options;
    picker->titleText = AddText(Rect(p, "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {-60, 70}),
                                options.title, 44, colors::text, TextAnchor::MiddleCenter, true);
    picker->pathText = AddText(Rect(p, "Path", {0, 1}, {1, 1}, {0.5f, 1}, {0, -100}, {-60, 44}), "", 26,
                               colors::textMuted, TextAnchor::MiddleLeft);

    // The list: a clipped viewport scrolling a content that grows with its rows.
    auto* view = Rect(p, "List", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -5}, {-60, -310});
    AddImage(view, {0, 0, 0, 0.35f});
    view->gameObject()->addComponent<eng::ui::RectMask2D>();
    auto* scroll = view->gameObject()->addComponent<eng::ui::ScrollRect>();
    auto* content = Rect(view->gameObject(), "Content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    auto* layout = content->gameObject()->addComponent<eng::ui::VerticalLayoutGroup>();
    layout->spacing = 4;
    layout->padding = {8, 8, 8, 8};
    layout->childControlWidth = true;
    content->gameObject()->addComponent<eng::ui::ContentSizeFitter>()->verticalFit =
        eng::ui::ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = content;
    scroll->viewport = view;
    picker->listContent = content;

    picker->cancelButton = AddButton(Rect(p, "Cancel", {0, 0}, {0, 0}, {0, 0}, {30, 30}, {300, 90}),
                                     options.cancelButtonText, 34, colors::panelLight, colors::textDark);
    picker->loadButton = AddButton(Rect(p, "Load", {1, 0}, {1, 0}, {1, 0}, {-30, 30}, {300, 90}),
                                   options.loadButtonText, 34, colors::accent, colors::textDark);
    // The raw pointer is enough here, since the buttons are children of the object that carries
    // the picker and go away with it.
    picker->cancelButton->onClick.addListener([picker] { picker->Cancel(); });
    picker->loadButton->onClick.addListener([picker] { picker->Confirm(); });

    // Must come last: it fills the rows through RebuildRows, which needs the path text, the list
    // content and the load button already assigned.
    picker->OpenFolder(options.initialPath.empty() ? HomeFolder() : fs::path(options.initialPath));
    return picker;
}

void FilePicker::onDestroy() {
    // Taken away without an answer (the scene closed): the same as cancelling.
    result->done = true;
}

void FilePicker::OpenFolder(const fs::path& folder) {
    if (closed) return;
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    // If no absolute path can be formed, the folder is used as given. Normalising is purely
    // textual: "/home/a/../b" becomes "/home/b" without looking at the disk or resolving links.
    currentFolder = (ec ? folder : absolute).lexically_normal();
    // "/a/b/" normalises to "/a/b/" with an empty file name; drop the slash so ".." climbs.
    if (currentFolder.has_relative_path() && currentFolder.filename().empty())
        currentFolder = currentFolder.parent_path();
    // A folder that cannot be read still becomes the current one, with no entries; the ".." row
    // leads back out.
    entries = ListFolder(currentFolder, options.filters, options.showAllFilesFilter);
    // A single choice is dropped because its row is no longer on view. With multi-selection, picks
    // from several folders add up.
    if (!options.allowMultiSelection) selection.clear();
    RebuildRows();
}

void FilePicker::GoUp() {
    // At the root there is no relative part, so the call does nothing.
    if (currentFolder.has_relative_path()) OpenFolder(currentFolder.parent_path());
}

void FilePicker::Choose(std::size_t entryIndex) {
    if (closed || entryIndex >= entries.size()) return;
    // Copied, because OpenFolder replaces entries and would leave a reference dangling.
    const Entry entry = entries[entryIndex];
    if (entry.folder) {
        OpenFolder(entry.path);
        return;
    }
    auto it = std::find(selection.begin(), selection.end(), entry.path);
    if (options.allowMultiSelection) {
        if (it == selection.end())
            selection.push_back(entry.path);
        else
            selection.erase(it);
    } else {
        // Choosing the same file again keeps it selected; only multi-selection toggles.
        selection.assign(1, entry.path);
    }
    RebuildRows();
}

void FilePicker::Confirm() {
    if (closed || selection.empty()) return;
    for (const fs::path& p : selection)
        result->paths.push_back(p.string());
    Close();
}

void FilePicker::Cancel() {
    // Without this test, a cancel arriving after a confirm, before the panel is gone, would wipe
    // the confirmed paths.
    if (closed) return;
    result->paths.clear();
    Close();
}

void FilePicker::Close() {
    // The object can live on until the end of the frame; closed makes later clicks do nothing.
    // Confirm fills the paths before this call, so whoever sees done also sees the full list.
    closed = true;
    result->done = true;
    eng::destroy(gameObject());
}

void FilePicker::RebuildRows() {
    if (pathText) pathText->setText(currentFolder.string());
    eng::ui::RectTransform* content = listContent.get();
    if (!content) return;
    // Old rows leave the layout at once and the scene at the end of the frame.
    for (const eng::Ref<eng::GameObject>& row : rows)
        if (row) {
            // This often runs inside the click handler of one of these very rows, so the row must
            // survive until that handler has returned.
            row->setActive(false);
            eng::destroy(row.get());
        }
    rows.clear();
    // The climbing row is not part of entries, so the indices captured below match entries
    // directly. They stay valid because each change of entries rebuilds all rows.
    if (currentFolder.has_relative_path()) AddRow("..", false, [this] { GoUp(); });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const bool picked = std::find(selection.begin(), selection.end(), e.path) != selection.end();
        AddRow(e.folder ? "[ " + e.name + " ]" : e.name, picked, [this, i] { Choose(i); });
    }
    // Mirrors the check in Confirm, which ignores an empty selection.
    if (loadButton) loadButton->setInteractable(!selection.empty());
}

void FilePicker::AddRow(const std::string& label, bool highlighted, std::function<void()> onClick) {
    // The width is left at zero because the list's layout controls it; only the height is set
    // here.
    auto* row = Rect(listContent->gameObject(), "Row", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, kRowHeight});
    // Remembered so that the next RebuildRows can remove it.
    rows.emplace_back(row->gameObject());
    AddImage(row, highlighted ? colors::accent : glm::vec4{1, 1, 1, 0.06f});
    auto* button = row->gameObject()->addComponent<eng::ui::Button>();
    AddText(Fill(row->gameObject(), "Label", 10), label, kRowFont,
            highlighted ? colors::textDark : colors::text, TextAnchor::MiddleLeft);
    button->onClick.addListener(std::move(onClick));
}
