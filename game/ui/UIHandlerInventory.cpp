// The computer's inventory screen: the widgets UIHandler owns for it. What is shown
// (page, lock marks, selection) comes from InventoryHandler through its event.
#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/InventoryHandler.h"
#include "game/dealership/SaleRule.h"
#include "game/ui/UIHandler.h"

// Turns button presses into calls on InventoryHandler and redraws the list or the mark-up panel
// when that class reports a change. The buttons change no widget here; fresh state is read back in
// OnInventoryChanged, which rebuilds the page or refills the panel. List entries are reused by
// position: filling runs first, then surplus entries are removed, and child 0 stays as the
// template. The click handlers look up the inventory singleton when pressed, so a press without
// one does nothing. Clearing the listeners first lets the wiring run again without a press acting
// twice.
void UIHandler::WireInventoryControls() {
    if (previousPageInventoryButton) {
        previousPageInventoryButton->onClick.removeAllListeners();
        previousPageInventoryButton->onClick.addListener([] {
            if (InventoryHandler::SINGLETON) InventoryHandler::SINGLETON->PreviousPage();
        });
    }
    if (nextPageInventoryButton) {
        nextPageInventoryButton->onClick.removeAllListeners();
        nextPageInventoryButton->onClick.addListener([] {
            if (InventoryHandler::SINGLETON) InventoryHandler::SINGLETON->NextPage();
        });
    }
    if (inventoryIncreaseButton) {
        inventoryIncreaseButton->onClick.removeAllListeners();
        inventoryIncreaseButton->onClick.addListener([] {
            if (InventoryHandler::SINGLETON) InventoryHandler::SINGLETON->IncreasePriceInterest();
        });
    }
    if (inventoryDecreaseButton) {
        inventoryDecreaseButton->onClick.removeAllListeners();
        inventoryDecreaseButton->onClick.addListener([] {
            if (InventoryHandler::SINGLETON) InventoryHandler::SINGLETON->DecreasePriceInterest();
        });
    }
}

// Reads the whole state from the inventory instead of taking it from the event, so a repeated
// event only redraws the same thing.
void UIHandler::OnInventoryChanged(InventoryEvent what) {
    // A computer of a building not in use keeps its screen as it was.
    if (SINGLETON.get() != this) return;
    const InventoryHandler* inventory = InventoryHandler::SINGLETON.get();
    if (!inventory) return;
    switch (what) {
    case InventoryEvent::Page: {
        if (previousPageInventoryButton)
            previousPageInventoryButton->setInteractable(inventory->PreviousPageInteractable());
        if (nextPageInventoryButton)
            nextPageInventoryButton->setInteractable(inventory->NextPageInteractable());
        const int shown = inventory->ShownOnPage();
        // IsLocked takes an index into the whole inventory, while entries count from 1 on the
        // page: with offset 8 and 3 shown, entries 1 to 3 get the locks of cars 8 to 10.
        for (int k = 0; k < shown; ++k)
            SetupCarItemOnInventory(k + 1, inventory->IsLocked(inventory->PageOffset() + k));
        // An empty page passes 1, which clears every entry but the template.
        DeleteUselessInventoryItems(shown + 1);
        if (inventoryPageText)
            inventoryPageText->setText(shown == 0
                                           ? "Nessuna auto in inventario"
                                           : "Pagina " + std::to_string(inventory->CurrentPageIndex() + 1));
        break;
    }
    case InventoryEvent::ConfirmAsked:
    case InventoryEvent::ConfirmUpdate:
        SetupInventoryConfirmPanel(inventory->SelectedCar());
        break;
    }
}

int UIHandler::InventoryRowCount() const {
    return inventoryPanelContent ? std::max(0, inventoryPanelContent->transform().childCount() - 1) : 0;
}

// Must be called with rising i: a missing entry is made one at a time under the content, so
// skipping a position would break the match between i and child index.
void UIHandler::SetupCarItemOnInventory(int i, bool addLockImage) {
    if (!inventoryPanelContent || i < 1) return;
    eng::Transform& content = inventoryPanelContent->transform();
    eng::GameObject* entry = nullptr;
    if (i < content.childCount())
        entry = content.getChild(i)->gameObject();
    else if (inventoryItemPrefab)
        entry = eng::instantiate(inventoryItemPrefab, &content);
    if (!entry || entry->transform().childCount() < 2) return;
    // Child 0 of an entry is the picture with its button and child 1 the lock mark, hence the
    // check for two children above.
    entry->transform().getChild(1)->gameObject()->setActive(addLockImage);
    eng::GameObject* picture = entry->transform().getChild(0)->gameObject();
    if (auto* raw = picture->getComponent<eng::ui::RawImage>())
        raw->texture = i - 1 < static_cast<int>(rendererTextures.size())
                           ? rendererTextures[static_cast<size_t>(i - 1)].get()
                           : nullptr;
    if (auto* button = picture->getComponent<eng::ui::Button>()) {
        // A reused entry still has the listener of its last fill; without this one tap would start
        // the placing several times.
        button->onClick.removeAllListeners();
        const int id = i - 1;
        button->onClick.addListener([id] {
            if (InventoryHandler::SINGLETON) InventoryHandler::SINGLETON->StartPlaceProcess(id);
        });
    }
    entry->setActive(true);
}

void UIHandler::DeleteUselessInventoryItems(int maxIndex) {
    if (!inventoryPanelContent) return;
    eng::Transform& content = inventoryPanelContent->transform();
    // Runs from the end so that detaching a child doesn't shift those still to visit. With 6
    // children and maxIndex 4, children 5 and 4 go.
    for (int c = content.childCount() - 1; c >= std::max(maxIndex, 1); --c) {
        eng::GameObject* old = content.getChild(c)->gameObject();
        old->setActive(false);
        // Detaching lowers childCount at once, so row counts and the next fill don't meet an entry
        // on its way out.
        old->transform().setParent(nullptr);
        eng::destroy(old);
    }
}

void UIHandler::SetupInventoryConfirmPanel(const CarGeneratedItem& item) {
    // The slider shows the sale chance as a fraction; no mark-up puts it at its end.
    const float c = static_cast<float>(item.boughtChance) / 100.0f;
    // A chance of 80 with a mark-up of 25 gives 0.8 - 0.25 * 0.8 = 0.6.
    const float v =
        item.priceInterest == 0 ? 100.0f : c - static_cast<float>(item.priceInterest) / 100.0f * c;
    SetPanel(inventoryConfirmPanel.get(), true);
    if (inventoryPercentageSlider) {
        inventoryPercentageSlider->setValueWithoutNotify(v);
        const eng::Color col = sliderColorGradient.evaluate(v);
        if (inventoryPercentageSlider->fillRect)
            if (auto* fill =
                    inventoryPercentageSlider->fillRect->gameObject()->getComponent<eng::ui::Image>())
                fill->setColor({col.r, col.g, col.b, col.a});
    }
    if (inventoryInterestText) inventoryInterestText->setText(std::to_string(item.priceInterest) + "%");
    // The selected id indexes the pictures directly; out of range shows no picture.
    const std::int32_t id = InventoryHandler::SINGLETON ? InventoryHandler::SINGLETON->selectedCarID : 0;
    if (inventoryShownCarImage)
        inventoryShownCarImage->texture = id >= 0 && id < static_cast<std::int32_t>(rendererTextures.size())
                                              ? rendererTextures[static_cast<size_t>(id)].get()
                                              : nullptr;
    if (inventoryCostText) {
        const float price = static_cast<float>(item.price);
        // The mark-up is a percentage of the price: 12000 at 25 gives 12000 + 3000, shown as
        // "15.000$".
        const std::int32_t cost =
            item.price + salerule::Trunc(static_cast<float>(item.priceInterest) / 100.0f * price);
        inventoryCostText->setText(FormatNumberWithDotsEveryTousand(cost) + "$");
    }
}

// Only hides the panel; the inventory's selection is not touched here.
void UIHandler::CloseInventoryConfirmPanel() {
    SetPanel(inventoryConfirmPanel.get(), false);
}

void UIHandler::CloseInventoryConfirmPanelAndPlayMouseClick() {
    CloseInventoryConfirmPanel();
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMouseClip();
}
