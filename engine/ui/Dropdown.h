#pragma once
// A button that shows the chosen option and, when tapped, opens a list of all
// options. The list is built when it opens and freed when it closes: a
// full-screen blocker catches taps outside it, and a long list scrolls.
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiEvent.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace eng {
class GameObject;
}

namespace eng::ui {

class Image;
class Text;

class Dropdown : public Selectable {
  public:
    struct OptionData {
        std::string text;
        std::optional<Sprite> image;
    };

    /// Shows the chosen option's text; not owned.
    Ref<Text> captionText;
    /// Shows the chosen option's picture (hidden when it has none); not owned.
    Ref<Image> captionImage;
    /// Raised with the new index when the value changes by a choice or setValue.
    UiEvent<int> onValueChanged;

    // Look of the list, read when it opens.
    float itemHeight = 40.0f;     ///< canvas pixels
    float maxListHeight = 200.0f; ///< longer lists scroll
    int itemFontSize = 24;
    glm::vec4 listColor{1, 1, 1, 1};
    glm::vec4 itemTextColor{0.2f, 0.2f, 0.2f, 1};
    glm::vec4 checkmarkColor{0.2f, 0.2f, 0.2f, 1};

    const std::vector<OptionData>& options() const { return options_; }
    void addOptions(const std::vector<std::string>& texts);
    void addOptions(const std::vector<OptionData>& options);
    /// Lets `addOptions({"a", "b"})` mean two texts, not one option with a picture.
    void addOptions(std::initializer_list<std::string> texts) { addOptions(std::vector<std::string>(texts)); }
    /// Removes every option; the value goes back to 0 without raising onValueChanged.
    void clearOptions();

    /// Index of the chosen option (0 when there are none).
    int value() const { return value_; }
    /// Clamps to the options, then raises onValueChanged if the index changed.
    void setValue(int v) { set(v, true); }
    void setValueWithoutNotify(int v) { set(v, false); }
    /// Puts the chosen option's text and picture on the caption.
    void refreshShownValue();

    /// Opens the list (no-op while open, not interactable or without options).
    void show();
    /// Closes the list at once; its objects are freed at the end of the frame.
    void hide();
    bool isExpanded() const;
    /// The open list's root object, or nullptr (for tests and skins).
    GameObject* list() const;

    void onPointerClick(const PointerEventData&) override;
    void start() override { refreshShownValue(); }
    void onDisable() override;
    void onDestroy() override;

  private:
    void set(int v, bool notify);
    void choose(int index);
    std::vector<OptionData> options_;
    int value_ = 0;
    Ref<GameObject> list_;
};

} // namespace eng::ui
