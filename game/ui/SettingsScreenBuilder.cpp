/*
 * Builds the settings widgets in code: two page buttons side by side, then two pages that fill the
 * same area, their rows stacked from the top by index. The Row helpers place a label and a control
 * area, then put one widget into that area; BuildPages calls them and gathers the results in a
 * SettingsWidgets. No record values are loaded, no listeners attached and no page hidden here, so
 * the caller has to fill in the values, wire the controls and choose the visible page.
 */
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/content/UiFactory.h"
#include "game/ui/SettingsScreen.h"

#include <cmath>

namespace settingsscreen {
namespace {

using namespace uifactory;
using eng::ui::TextAnchor;

// The distance from one row's top to the next. The row itself is 8 pixels shorter, which leaves
// the gap between neighbours.
constexpr float kRowHeight = 64.0f;
constexpr float kLabelWidth = 430.0f;

// A row: the label on the left, the control's rect on the right.
eng::ui::RectTransform* Row(eng::GameObject* page, const std::string& label, int index) {
    // Rows hang from the page's top edge, so going down means a more negative y: index 2 gives -12
    // - 128 = -140. Two rows with the same index would overlap.
    const float y = -12.0f - kRowHeight * static_cast<float>(index);
    auto* row = Rect(page, label, {0, 1}, {1, 1}, {0.5f, 1}, {0, y}, {-60, kRowHeight - 8});
    AddText(Rect(row->gameObject(), "Label", {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {kLabelWidth, 0}), label, 28,
            colors::text, TextAnchor::MiddleLeft);
    auto* control = Rect(row->gameObject(), "Control", {0, 0}, {1, 1}, {0, 0.5f}, {kLabelWidth, 0}, {0, 0});
    // These offsets replace the zero size given above. The 110 pixels kept free on the right leave
    // room for the 100-pixel percentage text that BuildPages puts at the end of the render scale
    // row.
    control->setOffsetMin({kLabelWidth, 6});
    control->setOffsetMax({-110, -6});
    return control;
}

eng::ui::Slider* RowSlider(eng::GameObject* page, const std::string& label, int index, float min, float max) {
    // A fixed height, so the handle is sized from it.
    auto* track = Rect(Row(page, label, index)->gameObject(), "Cursore", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f},
                       {0, 0}, {-20, 26});
    auto* s = AddSlider(track, glm::vec4(0.28f, 0.30f, 0.36f, 1), colors::accent, true);
    s->setMinValue(min);
    s->setMaxValue(max);
    return s;
}

eng::ui::Toggle* RowToggle(eng::GameObject* page, const std::string& label, int index) {
    auto* control = Row(page, label, index);
    auto* box = Rect(control->gameObject(), "Casella", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {48, 48});
    AddImage(box, glm::vec4(0.28f, 0.30f, 0.36f, 1));
    auto* check = AddImage(Fill(box->gameObject(), "Segno", 9), colors::good);
    // The mark lies on top of the box, so it must let clicks through to the box, which carries the
    // toggle.
    check->setRaycastTarget(false);
    auto* toggle = box->gameObject()->addComponent<eng::ui::Toggle>();
    toggle->graphic = check;
    return toggle;
}

eng::ui::Dropdown* RowDropdown(eng::GameObject* page, const std::string& label, int index,
                               const std::vector<std::string>& options) {
    auto* control = Row(page, label, index);
    auto* r = Rect(control->gameObject(), "Scelta", {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {280, 0});
    AddImage(r, glm::vec4(1, 1, 1, 0.95f));
    auto* caption =
        AddText(Fill(r->gameObject(), "Testo", 10), "", 26, colors::textDark, TextAnchor::MiddleLeft);
    AddText(Rect(r->gameObject(), "Freccia", {1, 0}, {1, 1}, {1, 0.5f}, {-8, 0}, {30, 0}), "v", 24,
            colors::textDark, TextAnchor::MiddleCenter, true);
    auto* d = r->gameObject()->addComponent<eng::ui::Dropdown>();
    d->captionText = caption;
    d->itemHeight = 46;
    d->itemFontSize = 24;
    // Comes to 192 pixels: four entries of 46 with 8 to spare, enough for the four quality names.
    d->maxListHeight = 4 * 46 + 8;
    d->addOptions(options);
    return d;
}

// The page buttons sit in a row of their own under the title.
eng::ui::Button* PageButton(eng::GameObject* panel, const std::string& label, float x, float titleHeight) {
    // Measured from the panel's top left corner. The button is 52 pixels high and the pages start
    // 60 below the title, which leaves 8 between them.
    return AddButton(Rect(panel, label, {0, 1}, {0, 1}, {0, 1}, {x, -titleHeight}, {200, 52}), label, 26,
                     glm::vec4(1), colors::textDark);
}

} // namespace

const std::vector<std::string>& QualityNames() {
    // The position in this list is the value kept in the record's qualityLevel, so reordering the
    // names would change what existing records mean.
    static const std::vector<std::string> names = {"Bassa", "Media", "Alta", "Ultra"};
    return names;
}

const std::vector<std::string>& DetailNames() {
    // As with the quality names, the position is the stored value, here detailsQuality.
    static const std::vector<std::string> names = {"Pochi", "Normali", "Tanti"};
    return names;
}

std::string RenderScaleText(float scale) {
    // Rounded, not cut, so a product that lands a hair under 85 still reads "85%"; 0.666 gives
    // "67%".
    return std::to_string(static_cast<int>(std::lround(scale * 100.0f))) + "%";
}

SettingsWidgets BuildPages(eng::GameObject* panel, float titleHeight) {
    SettingsWidgets w;
    auto* gameplay = PageButton(panel, "Gioco", 30, titleHeight);
    auto* graphics = PageButton(panel, "Grafica", 240, titleHeight);
    w.gameplayButton = gameplay;
    w.graphicsButton = graphics;
    w.gameplayButtonImage = gameplay->gameObject()->getComponent<eng::ui::Image>();
    w.graphicsButtonImage = graphics->gameObject()->getComponent<eng::ui::Image>();

    // Both pages get the same rect and lie over each other, so one of them has to be inactive at
    // any time.
    auto page = [&](const char* name) {
        auto* r = Rect(panel, name, {0, 0}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
        r->setOffsetMin({20, 20});
        r->setOffsetMax({-20, -titleHeight - 60});
        return r->gameObject();
    };
    eng::GameObject* play = page("PaginaGioco");
    w.musicVolume = RowSlider(play, "Volume della musica", 0, 0, 1);
    w.effectsVolume = RowSlider(play, "Volume degli effetti", 1, 0, 1);
    // The range starts at 0.05, not 0, so the slider cannot stop the view from turning altogether.
    w.sensitivity = RowSlider(play, "Sensibilità della visuale", 2, 0.05f, 1.0f);
    auto* extras = Rect(play, "Altro", {0, 0}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    // Starts below the three sliders, 12 + 3 * 64 = 204 pixels from the page's top. Another
    // gameplay row needs a larger factor here.
    extras->setOffsetMax({0, -12 - 3 * kRowHeight});
    w.gameplayExtras = extras->gameObject();

    eng::GameObject* gfx = page("PaginaGrafica");
    w.quality = RowDropdown(gfx, "Qualità grafica", 0, QualityNames());
    w.rendererScale = RowSlider(gfx, "Scala di rendering", 1, 0.5f, 1.0f);
    // A slider without a fill or handle leaves the matching reference empty, so users of these two
    // images must check them.
    if (w.rendererScale->fillRect)
        w.rendererScaleFill = w.rendererScale->fillRect->gameObject()->getComponent<eng::ui::Image>();
    if (w.rendererScale->handleRect)
        w.rendererScaleHandle = w.rendererScale->handleRect->gameObject()->getComponent<eng::ui::Image>();
    // Climbs from the slider's track to its control area and then to the row. This depends on the
    // nesting made by RowSlider and Row; a level added there would put the percentage text in the
    // wrong place.
    eng::GameObject* scaleRow = w.rendererScale->transform().parent()->parent()->gameObject();
    w.rendererScaleValue = AddText(Rect(scaleRow, "Valore", {1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {100, 0}), "",
                                   26, colors::textMuted, TextAnchor::MiddleRight);
    w.anisotropicFiltering = RowToggle(gfx, "Filtro anisotropico", 2);
    w.reflections = RowToggle(gfx, "Riflessi in tempo reale", 3);
    w.postProcessing = RowToggle(gfx, "Post-elaborazione (bagliore, toni)", 4);
    w.details = RowDropdown(gfx, "Dettagli dello scenario", 5, DetailNames());
    AddText(Rect(gfx, "Nota", {0.45f, 0}, {1, 0}, {0.5f, 0}, {0, -10}, {-60, 36}),
            "Ogni modifica viene salvata subito.", 22, colors::textMuted, TextAnchor::MiddleRight);
    w.pages = {play, gfx};
    return w;
}

} // namespace settingsscreen
