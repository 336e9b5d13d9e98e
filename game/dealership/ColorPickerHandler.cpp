/*
 * Shows a colour picker panel and relays the widget's change and confirm events to the handler's
 * own events, hooking the widget up at the first activation that finds a picker.
 */
#include "game/dealership/ColorPickerHandler.h"

#include "engine/scene/Log.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Text.h"

#include <cstdio>

void ColorPickerHandler::start() {
    OnColorSelected.addListener([this](eng::Color c) { ColorSelectedListener(c); });
}

void ColorPickerHandler::ActivateColorPicker() {
    eng::ui::ColorPicker* p = picker.get();
    if (!p) return;
    // Activation can happen many times; without this flag a later one would add the listeners
    // again and report a colour twice.
    if (!wired_) {
        // The widget's events feed ours, so listeners set in the scene see every change.
        p->onColorChanged.addListener([this](eng::Color c) { OnColorChanged.invoke(c); });
        p->onColorSelected.addListener([this](eng::Color c) {
            // Closed first, so listeners of the confirmed colour already find the panel hidden.
            Close();
            OnColorSelected.invoke(c);
        });
        wired_ = true;
    }
    p->setColor(eng::Color::white);
    if (titleText) titleText->setText("Scegli un colore");
    if (panel) panel->setActive(true);
}

void ColorPickerHandler::Close() {
    if (panel) panel->setActive(false);
}

bool ColorPickerHandler::IsOpen() const {
    return panel && panel->activeInHierarchy();
}

std::string ColorPickerHandler::SelectionLogLine(eng::Color c) {
    const eng::Color32 b = eng::toColor32(c);
    char hex[8];
    // Six digits and the terminator fit in 8 bytes; 255, 128, 0 gives FF8000, and alpha is left
    // out.
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", b.r, b.g, b.b);
    return std::string("<color=#") + hex + ">Colore</color>";
}

void ColorPickerHandler::ColorSelectedListener(eng::Color c) {
    eng::logInfo(SelectionLogLine(c));
}
