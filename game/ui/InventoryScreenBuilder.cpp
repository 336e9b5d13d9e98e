// The computer's inventory screen: eight live pictures a page in a 4 x 2 grid, each
// with its lock mark, the page buttons, and the mark-up panel over them.
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "game/content/GameArt.h"
#include "game/content/UiFactory.h"
#include "game/dealership/InventoryHandler.h"
#include "game/ui/ComputerBuilder.h"
#include "game/ui/UIHandler.h"

namespace computer {
namespace {

using namespace uifactory;
using eng::ui::TextAnchor;

// Used both for the entry's own rectangle and for the grid's cells, so the two sizes stay equal.
constexpr glm::vec2 kEntrySize{220, 150};

// An entry: child 0 the picture (a button), child 1 the lock mark.
eng::GameObject* BuildEntry() {
    auto* entry = eng::GameObject::create("InventoryItem");
    auto* rt = entry->addComponent<eng::ui::RectTransform>();
    rt->setSizeDelta(kEntrySize);
    // The 4 px inset leaves a 212 x 142 picture with a thin rim, which separates neighbouring
    // entries.
    auto* pic = Fill(entry, "Picture", 4);
    pic->gameObject()->addComponent<eng::ui::RawImage>();
    pic->gameObject()->addComponent<eng::ui::Button>();
    // Must be created after the picture, because the entry's children are told apart by their
    // order.
    auto* lock = Rect(entry, "Lock", {1, 1}, {1, 1}, {1, 1}, {-8, -8}, {56, 56});
    // The mark overlaps the picture's top right corner; with raycasts off it does not take clicks
    // from the button beneath.
    AddImage(lock, colors::bad)->setRaycastTarget(false);
    AddText(Fill(lock->gameObject(), "Mark"), "LV", 24, colors::text, TextAnchor::MiddleCenter, true);
    return entry;
}

} // namespace

// Builds the screen and fills the handler's inventory fields; apart from the close button, the
// buttons get no listener here. The background and close button are written out because the
// helpers for them are private to the source file that builds the other screens.
void BuildInventory(eng::GameObject* canvas, UIHandler* ui) {
    auto* panel = ScreenArea(canvas, "InventoryPanel");
    AddImage(panel, glm::vec4(0.10f, 0.12f, 0.17f, 1.0f));
    eng::GameObject* inv = panel->gameObject();
    ui->inventoryPanel = inv;
    AddText(Rect(inv, "Title", {0, 1}, {0, 1}, {0, 1}, {24, -14}, {400, 50}), "Inventario", 38, colors::text,
            TextAnchor::MiddleLeft, true);
    // Starts at 24 and is 120 narrower than the screen, so it ends at 904, short of the close
    // button, which begins at 928.
    AddText(Rect(inv, "Hint", {0, 1}, {1, 1}, {0, 1}, {24, -62}, {-120, 32}),
            "Scegli un'auto da mettere in esposizione", 24, colors::textMuted, TextAnchor::MiddleLeft);
    auto* close = AddButton(Rect(inv, "Chiudi", {1, 1}, {1, 1}, {1, 1}, {-12, -12}, {60, 60}), "X", 30,
                            colors::bad, colors::text);
    close->onClick.addListener([ui] { ui->StartAnimation("inventoryOUT"); });

    // Each column takes 220 + 16 = 236 and each row 150 + 16 = 166, giving 944 x 332. It ends 436
    // px from the top, 54 px above the page buttons.
    auto* content = Rect(inv, "Content", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -104}, {4 * 236, 2 * 166});
    auto* grid = content->gameObject()->addComponent<eng::ui::GridLayoutGroup>();
    grid->cellSize = kEntrySize;
    grid->spacing = {16, 16};
    grid->constraint = eng::ui::GridLayoutGroup::Constraint::FixedColumnCount;
    // With four columns fixed, a page of eight entries fills exactly two rows, whatever the width
    // of the content.
    grid->constraintCount = 4;
    ui->inventoryPanelContent = content->gameObject();
    ui->inventoryItemPrefab = eng::Prefab{"InventoryItem", [] { return BuildEntry(); }};
    eng::GameObject* tmpl = BuildEntry();
    tmpl->transform().setParent(&content->transform(), false);
    // The template stays hidden but remains a child of the content, so code that walks or counts
    // those children has to allow for it.
    tmpl->setActive(false);
    ui->inventoryItemTemplate = tmpl;

    ui->previousPageInventoryButton =
        AddButton(Rect(inv, "Indietro", {0, 0}, {0, 0}, {0, 0}, {24, 20}, {200, 64}), "< Indietro", 28,
                  glm::vec4(1), colors::textDark, GameArt::Button());
    ui->nextPageInventoryButton =
        AddButton(Rect(inv, "Avanti", {1, 0}, {1, 0}, {1, 0}, {-24, 20}, {200, 64}), "Avanti >", 28,
                  glm::vec4(1), colors::textDark, GameArt::Button());
    // 440 px around the centre spans x 280 to 720, which leaves 56 px to the page button on either
    // side.
    ui->inventoryPageText = AddText(Rect(inv, "Pagina", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 26}, {440, 52}),
                                    "", 28, colors::text, TextAnchor::MiddleCenter, true);

    // The mark-up panel, over the list.
    auto* confirm =
        Rect(inv, "InventoryConfirmPanel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 540});
    // Opaque, so the list does not show through. At 540 px the panel nearly fills the 574 px
    // screen, with 17 px left above and below.
    AddImage(confirm, glm::vec4(0.16f, 0.18f, 0.24f, 1));
    eng::GameObject* c = confirm->gameObject();
    ui->inventoryConfirmPanel = c;
    AddText(Rect(c, "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 50}), "Metti in esposizione?", 34,
            colors::text, TextAnchor::MiddleCenter, true);
    auto* img = Rect(c, "Car", {0, 1}, {0, 1}, {0, 1}, {30, -70}, {360, 225});
    ui->inventoryShownCarImage = img->gameObject()->addComponent<eng::ui::RawImage>();
    AddText(Rect(c, "MarkUpLabel", {0, 1}, {0, 1}, {0, 1}, {420, -76}, {340, 40}), "Ricarico sul prezzo", 26,
            colors::textMuted, TextAnchor::MiddleLeft);
    // The row reads minus, mark-up, plus: 420 to 500, 505 to 655 and 660 to 740, with 5 px between
    // them. Widening the text means moving the plus button.
    ui->inventoryDecreaseButton = AddButton(Rect(c, "Meno", {0, 1}, {0, 1}, {0, 1}, {420, -124}, {80, 70}),
                                            "-", 40, glm::vec4(1), colors::textDark, GameArt::Button());
    ui->inventoryInterestText = AddText(Rect(c, "MarkUp", {0, 1}, {0, 1}, {0, 1}, {505, -124}, {150, 70}), "",
                                        40, colors::accent, TextAnchor::MiddleCenter, true);
    ui->inventoryIncreaseButton = AddButton(Rect(c, "Piu", {0, 1}, {0, 1}, {0, 1}, {660, -124}, {80, 70}),
                                            "+", 40, glm::vec4(1), colors::textDark, GameArt::Button());
    AddText(Rect(c, "PriceLabel", {0, 1}, {0, 1}, {0, 1}, {420, -214}, {340, 36}), "Prezzo di vendita", 26,
            colors::textMuted, TextAnchor::MiddleLeft);
    ui->inventoryCostText = AddText(Rect(c, "Cost", {0, 1}, {0, 1}, {0, 1}, {420, -250}, {340, 56}), "", 42,
                                    colors::good, TextAnchor::MiddleLeft, true);
    AddText(Rect(c, "ChanceLabel", {0, 0}, {1, 0}, {0.5f, 0}, {0, 180}, {-60, 36}), "Probabilità di vendita",
            24, colors::textMuted, TextAnchor::MiddleLeft);
    ui->inventoryPercentageSlider =
        AddSlider(Rect(c, "Chance", {0, 0}, {1, 0}, {0.5f, 0}, {0, 140}, {-60, 34}),
                  glm::vec4(0.3f, 0.3f, 0.35f, 1), colors::good);
    // Shows the chance of a sale as a gauge; the player changes the mark-up with the two buttons,
    // not by dragging this.
    ui->inventoryPercentageSlider->setInteractable(false);
    ui->inventoryConfirmButton = AddButton(Rect(c, "Esponi", {0, 0}, {0, 0}, {0, 0}, {30, 24}, {340, 80}),
                                           "Esponi", 32, colors::good, colors::textDark);
    ui->inventoryRejectButton = AddButton(Rect(c, "Annulla", {1, 0}, {1, 0}, {1, 0}, {-30, 24}, {340, 80}),
                                          "Annulla", 32, colors::bad, colors::text);
    // Hidden by its own flag as well as by the screen's, so activating the inventory screen again
    // does not bring the mark-up panel up with it.
    c->setActive(false);
    // Comes last, once the whole tree is built and handed over, so the computer starts with the
    // desktop uncovered by this screen.
    inv->setActive(false);
}

} // namespace computer
