#pragma once
// Opens the colour picker of the personal-car shop and passes its colours on. What a colour
// is applied to is wired where the shop is built (listeners on the two events).
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiEvent.h"

#include <string>

namespace eng::ui {
class ColorPicker;
class Text;
} // namespace eng::ui

class ColorPickerHandler : public eng::Component {
  public:
    /// While the player drags on the picker.
    eng::ui::UiEvent<eng::Color> OnColorChanged;
    /// When the player confirms a colour (the panel then closes).
    eng::ui::UiEvent<eng::Color> OnColorSelected;

    eng::Ref<eng::GameObject> panel; ///< holds the picker, its swatch, title and confirm button
    eng::Ref<eng::ui::ColorPicker> picker;
    eng::Ref<eng::ui::Text> titleText;

    void start() override;

    /// Shows the picker at opaque white, titled "Scegli un colore".
    void ActivateColorPicker();
    /// Hides the picker without choosing.
    void Close();
    bool IsOpen() const;
    void ColorSelectedListener(eng::Color c);

    /// "<color=#RRGGBB>Colore</color>": the log line of a chosen colour.
    static std::string SelectionLogLine(eng::Color c);

  private:
    bool wired_ = false;
};
