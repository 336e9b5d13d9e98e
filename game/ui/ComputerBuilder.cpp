/*
 * Assembles an in-game computer: a box for the body, a world-space canvas on its front, a desktop
 * of shortcuts and the screens they open. BuildComputer creates the canvas and its UIHandler
 * first, then passes both to the screen builders, which hang widgets under the canvas and store
 * pointers to them in the handler. Clicks on shortcuts and close buttons go back through that
 * handler as named animations, such as shopIN and shopOUT. Sibling order matters: what is built
 * later lies over what was built before, so the background comes first and the message bar last.
 */
#include "game/ui/ComputerBuilder.h"

#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Occluder.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "game/content/GameArt.h"
#include "game/content/IconArt.h"
#include "game/content/UiFactory.h"
#include "game/core/MessageHandler.h"
#include "game/driving/PlayerController.h"
#include "game/market/ShopHandler.h"
#include "game/ui/MessagePanelAnimator.h"
#include "game/ui/SettingsManager.h"
#include "game/ui/SettingsScreen.h"
#include "game/ui/UIHandler.h"

namespace computer {
namespace {

using namespace uifactory;
using eng::ui::TextAnchor;

constexpr glm::vec2 kRowSize{900, 120};

// A market row: the live picture as a button with the price on it, the model
// year and kilometres beside it, and the lock mark.
eng::GameObject* BuildShopRow() {
    // The row is returned without a parent, so the caller has to place it: the template goes into
    // the list below, and the prefab's rows go wherever they are created.
    auto* row = eng::GameObject::create("ShopItem");
    auto* rt = row->addComponent<eng::ui::RectTransform>();
    rt->setSizeDelta(kRowSize);
    AddImage(rt, glm::vec4(1, 1, 1, 0.08f));
    // Anchored to the middle of the left edge: it spans x 10 to 186, and its 110 px height leaves
    // 5 px above and below in a 120 px row.
    auto* pic = Rect(row, "Picture", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {10, 0}, {176, 110});
    pic->gameObject()->addComponent<eng::ui::RawImage>();
    pic->gameObject()->addComponent<eng::ui::Button>();
    auto* priceBack = Rect(pic->gameObject(), "PriceBack", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 30});
    // The band lies over the lower 30 px of the picture button; with raycasts off it does not
    // catch clicks meant for the picture.
    AddImage(priceBack, glm::vec4(0, 0, 0, 0.55f))->setRaycastTarget(false);
    // Uses the same rectangle as PriceBack and is created after it, so the figures sit on top of
    // the dark band.
    AddText(Rect(pic->gameObject(), "Price", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 30}), "", 22,
            colors::good, TextAnchor::MiddleCenter, true);
    // The width follows the row: it starts at 210 and is 300 narrower, so it ends 90 px from the
    // right edge, exactly where the lock (70 wide, 20 in) begins. Change one and the other must
    // follow.
    auto* info = Rect(row, "Info", {0, 0}, {1, 1}, {0, 0.5f}, {210, 0}, {-300, -10});
    AddText(Rect(info->gameObject(), "Year", {0, 0.5f}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0}), "", 30,
            colors::text, TextAnchor::MiddleLeft, true);
    AddText(Rect(info->gameObject(), "KM", {0, 0}, {1, 0.5f}, {0, 0.5f}, {0, 0}, {0, 0}), "", 26,
            colors::textMuted, TextAnchor::MiddleLeft);
    auto* lock = Rect(row, "Lock", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-20, 0}, {70, 70});
    AddImage(lock, colors::bad)->setRaycastTarget(false);
    AddText(Fill(lock->gameObject(), "Mark"), "LV", 26, colors::text, TextAnchor::MiddleCenter, true);
    return row;
}

// A desktop shortcut: the area's badge on the left and its name beside it.
eng::ui::Button* DesktopButton(eng::GameObject* parent, const std::string& label, float y, UIHandler* ui,
                               std::string anim, int icon) {
    // Shortcuts hang directly from the canvas, not from a ScreenArea, so the message strip's
    // height is subtracted here: y = -30 becomes -76.
    auto* r = Rect(parent, label, {0, 1}, {0, 1}, {0, 1}, {30, y - kMessageStripHeight}, {250, 70});
    auto* b = AddButton(r, "", 26, glm::vec4(1, 1, 1, 0.92f), colors::textDark, GameArt::Button());
    auto* badge = Rect(r->gameObject(), "Icon", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {8, 1}, {54, 54});
    AddImage(badge, glm::vec4(1), GameArt::SenderIcon(icon))->setRaycastTarget(false);
    auto* text = Rect(r->gameObject(), "Label", {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    // The badge ends at 8 + 54 = 62, so the name starts at 70 and keeps an 8 px gap.
    text->setOffsetMin({70, 4});
    text->setOffsetMax({-8, -4});
    AddText(text, label, 24, colors::textDark, TextAnchor::MiddleLeft, true);
    // The name is captured by value because the listener outlives this call. The handler is
    // captured as a bare pointer, so it must live as long as the button, which hangs under the
    // same canvas object.
    b->onClick.addListener([ui, anim] { ui->StartAnimation(anim); });
    return b;
}

// The background is fully opaque because the panel shares the canvas with the desktop shortcuts
// and has to hide them while it is open.
eng::GameObject* Panel(eng::GameObject* canvas, const std::string& name) {
    auto* p = ScreenArea(canvas, name);
    AddImage(p, glm::vec4(0.10f, 0.12f, 0.17f, 1.0f));
    return p->gameObject();
}

// Counterpart of DesktopButton: the shortcut plays a screen's IN animation and this plays its OUT
// one, so both names must belong to the same screen.
void CloseButton(eng::GameObject* panel, UIHandler* ui, std::string anim) {
    auto* b = AddButton(Rect(panel, "Chiudi", {1, 1}, {1, 1}, {1, 1}, {-12, -12}, {60, 60}), "X", 30,
                        colors::bad, colors::text);
    b->onClick.addListener([ui, anim] { ui->StartAnimation(anim); });
}

// Builds the market in three layers: the header with its two list buttons, the masked scrolling
// list, and the purchase confirmation. The confirmation is created last so that it covers the
// list.
void BuildShop(eng::GameObject* canvas, UIHandler* ui) {
    eng::GameObject* shop = Panel(canvas, "ShopPanel");
    ui->shopPanel = shop;
    AddText(Rect(shop, "Title", {0, 1}, {0, 1}, {0, 1}, {24, -14}, {300, 50}), "Mercato", 38, colors::text,
            TextAnchor::MiddleLeft, true);
    auto* used = AddButton(Rect(shop, "Usate", {0, 1}, {0, 1}, {0, 1}, {330, -14}, {170, 52}), "Usate", 26,
                           glm::vec4(1), colors::textDark);
    auto* fresh = AddButton(Rect(shop, "Nuove", {0, 1}, {0, 1}, {0, 1}, {510, -14}, {170, 52}), "Nuove", 26,
                            glm::vec4(1), colors::textDark);
    // The shop handler is looked up at each click rather than captured, so the computer can be
    // built before one exists; a click without one does nothing. The argument picks the list: 1
    // for used cars, 2 for new ones.
    used->onClick.addListener([] {
        if (ShopHandler::SINGLETON) ShopHandler::SINGLETON->ShowShop_UsedIsOne_NewIsTwo(1);
    });
    fresh->onClick.addListener([] {
        if (ShopHandler::SINGLETON) ShopHandler::SINGLETON->ShowShop_UsedIsOne_NewIsTwo(2);
    });
    ui->usedShopBtnImage = used->gameObject()->getComponent<eng::ui::Image>();
    ui->newShopBtnImage = fresh->gameObject()->getComponent<eng::ui::Image>();
    ui->shopRefreshInfoText = AddText(Rect(shop, "Refresh", {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {-40, 36}), "",
                                      22, colors::textMuted, TextAnchor::MiddleRight);
    CloseButton(shop, ui, "shopOUT");

    // On the 1000 x 574 screen area this gives a 960 x 414 window, from 96 px below the top to 64
    // px above the bottom. That clears the header buttons, which end at 66, and the refresh line,
    // which reaches up to 44.
    auto* viewport = Rect(shop, "Viewport", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -16}, {-40, -160});
    // Content is taller than the viewport, so without the mask rows scrolled past its edges would
    // show over the header and the refresh line.
    viewport->gameObject()->addComponent<eng::ui::RectMask2D>();
    // Anchor and pivot are both at the top, so changing the height extends the list downward and
    // leaves the first row in place. The 1200 px here hold nine rows: 9 x 120 plus 8 gaps of 12
    // make 1176.
    auto* content = Rect(viewport->gameObject(), "Content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1200});
    auto* layout = content->gameObject()->addComponent<eng::ui::VerticalLayoutGroup>();
    layout->spacing = 12;
    layout->childControlWidth = true;
    auto* scroll = viewport->gameObject()->addComponent<eng::ui::ScrollRect>();
    scroll->content = content;
    scroll->viewport = viewport;
    ui->shopScrollPanelContent = content->gameObject();

    // The prefab and the template come from the same function, so a change to BuildShopRow reaches
    // both and their child structure cannot drift apart.
    ui->shopItemPrefab = eng::Prefab{"ShopItem", [] { return BuildShopRow(); }};
    eng::GameObject* tmpl = BuildShopRow();
    tmpl->transform().setParent(&content->transform(), false);
    ui->shopItemTemplate = tmpl;

    // The confirmation panel, over the list.
    auto* confirm =
        Rect(shop, "ShopConfirmPanel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, 500});
    AddImage(confirm, glm::vec4(0.16f, 0.18f, 0.24f, 1));
    ui->shopConfirmPanel = confirm->gameObject();
    eng::GameObject* c = confirm->gameObject();
    AddText(Rect(c, "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 50}), "Confermi l'acquisto?", 34,
            colors::text, TextAnchor::MiddleCenter, true);
    // 360 x 225 has the same 1.6 shape as the row's 176 x 110 picture, so a picture shown in both
    // is not stretched differently. It ends at x = 390, 30 px short of the text column at 420.
    auto* img = Rect(c, "Car", {0, 1}, {0, 1}, {0, 1}, {30, -70}, {360, 225});
    ui->shopShownCarImage = img->gameObject()->addComponent<eng::ui::RawImage>();
    ui->shopCostText = AddText(Rect(c, "Cost", {0, 1}, {0, 1}, {0, 1}, {420, -80}, {310, 60}), "", 40,
                               colors::accent, TextAnchor::MiddleLeft, true);
    ui->shopYearText = AddText(Rect(c, "Year", {0, 1}, {0, 1}, {0, 1}, {420, -150}, {310, 50}), "", 30,
                               colors::text, TextAnchor::MiddleLeft);
    ui->shopKM_percorsiText = AddText(Rect(c, "KM", {0, 1}, {0, 1}, {0, 1}, {420, -210}, {310, 50}), "", 30,
                                      colors::textMuted, TextAnchor::MiddleLeft);
    AddText(Rect(c, "ChanceLabel", {0, 0}, {1, 0}, {0.5f, 0}, {0, 170}, {-60, 36}), "Probabilità di vendita",
            24, colors::textMuted, TextAnchor::MiddleLeft);
    ui->shopPercentageSlider = AddSlider(Rect(c, "Chance", {0, 0}, {1, 0}, {0.5f, 0}, {0, 130}, {-60, 34}),
                                         glm::vec4(0.3f, 0.3f, 0.35f, 1), colors::good);
    // The slider serves as a gauge: code can set its value, but the player cannot drag it.
    ui->shopPercentageSlider->setInteractable(false);
    // No listener is attached to this button or the reject one here; both are only handed to the
    // UIHandler. They span x 30 to 360 and 400 to 730 of the panel's 760.
    ui->shopConfirmButton = AddButton(Rect(c, "Compra", {0, 0}, {0, 0}, {0, 0}, {30, 24}, {330, 80}),
                                      "Compra", 32, colors::good, colors::textDark);
    ui->shopRejectButton = AddButton(Rect(c, "Annulla", {1, 0}, {1, 0}, {1, 0}, {-30, 24}, {330, 80}),
                                     "Annulla", 32, colors::bad, colors::text);
}

// Lays the screen out from both ends: balance and dealership value hang from the top, the
// statistic box stands on the bottom. The value ends 355 px down and the box starts at 574 - 190 =
// 384, so a taller upper part has 29 px to grow into.
void BuildBank(eng::GameObject* canvas, UIHandler* ui) {
    eng::GameObject* bank = Panel(canvas, "BankPanel");
    ui->bankPanel = bank;
    AddText(Rect(bank, "Title", {0, 1}, {0, 1}, {0, 1}, {24, -14}, {400, 50}), "Banca", 38, colors::text,
            TextAnchor::MiddleLeft, true);
    CloseButton(bank, ui, "bankOUT");
    AddText(Rect(bank, "BalanceLabel", {0, 1}, {1, 1}, {0.5f, 1}, {0, -100}, {-80, 40}), "Saldo del conto",
            28, colors::textMuted, TextAnchor::MiddleLeft);
    ui->bankBalanceText = AddText(Rect(bank, "Balance", {0, 1}, {1, 1}, {0.5f, 1}, {0, -150}, {-80, 80}), "",
                                  64, colors::good, TextAnchor::MiddleLeft, true);
    AddText(Rect(bank, "ValueLabel", {0, 1}, {1, 1}, {0.5f, 1}, {0, -250}, {-80, 40}),
            "Valore della concessionaria", 28, colors::textMuted, TextAnchor::MiddleLeft);
    ui->dealershipValueText = AddText(Rect(bank, "Value", {0, 1}, {1, 1}, {0.5f, 1}, {0, -295}, {-80, 60}),
                                      "", 46, colors::text, TextAnchor::MiddleLeft, true);
    // The anchors below split this 150 px box at half height, 75 px for the title and 75 for the
    // value, so the two keep sharing it evenly if its height changes.
    auto* box = Rect(bank, "Stat", {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-80, 150});
    AddImage(box, glm::vec4(1, 1, 1, 0.07f));
    ui->changingTitleText =
        AddText(Rect(box->gameObject(), "StatTitle", {0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, 0}), "",
                28, colors::textMuted, TextAnchor::MiddleLeft);
    ui->changingValueText =
        AddText(Rect(box->gameObject(), "StatValue", {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-40, 0}), "",
                40, colors::accent, TextAnchor::MiddleLeft, true);
    // Each entry pairs a title with its value, matching the two texts of the box above. The last
    // entry is a piece of advice rather than a figure.
    ui->rollingBankStatistics = {{"Valore dell'inventario", ""},
                                 {"Valore delle auto esposte", ""},
                                 {"Valore degli espositori", ""},
                                 {"Valore dell'edificio", ""},
                                 {"Consiglio", "Un ricarico basso vende prima!"}};
}

// The settings screen: the gameplay page (volumes, look sensitivity and the
// desktop background) and the graphics page, switched by the two page buttons.
void BuildSettings(eng::GameObject* canvas, UIHandler* ui) {
    eng::GameObject* settings = Panel(canvas, "SettingsPanel");
    ui->settingsPanel = settings;
    AddText(Rect(settings, "Title", {0, 1}, {0, 1}, {0, 1}, {24, -14}, {300, 50}), "Impostazioni", 38,
            colors::text, TextAnchor::MiddleLeft, true);
    CloseButton(settings, ui, "settingsOUT");
    // The pages and their controls are built elsewhere; w is a local bundle of references, so
    // whatever the handler needs later must be copied out before this function returns.
    const SettingsWidgets w = settingsscreen::BuildPages(settings, 76);
    ui->gameplayPanelBtnImage = w.gameplayButtonImage;
    ui->graphicsPanelImage = w.graphicsButtonImage;
    ui->musicVolumeSlider = w.musicVolume;
    ui->effectsVolumeSlider = w.effectsVolume;
    ui->visualSensibilitySlider = w.sensitivity;
    ui->rendererScaleSlider = w.rendererScale;
    ui->rendererScaleFill = w.rendererScaleFill;
    ui->rendererScaleHandle = w.rendererScaleHandle;
    ui->rendererScaleText = w.rendererScaleValue;
    ui->qualityDropdown = w.quality;
    ui->detailsDropdown = w.details;
    ui->anisotropicFilteringToggle = w.anisotropicFiltering;
    ui->reflectionsToggle = w.reflections;
    ui->postProcessingToggle = w.postProcessing;

    // The page builder leaves this object for its caller to fill; the computer uses it for the
    // desktop picture, and its offsets count from that object's own top edge.
    eng::GameObject* extras = w.gameplayExtras.get();
    AddText(Rect(extras, "BackgroundLabel", {0, 1}, {1, 1}, {0.5f, 1}, {0, -16}, {-60, 40}),
            "Sfondo del computer", 28, colors::text, TextAnchor::MiddleLeft);
    // 272 x 170 is a ratio of 1.6, close to the canvas's 1000 x 620 (about 1.61), so the preview
    // shows a picture roughly as the desktop will.
    auto* frame = Rect(extras, "PreviewFrame", {0, 1}, {0, 1}, {0, 1}, {30, -64}, {272, 170});
    AddImage(frame, glm::vec4(0, 0, 0, 0.6f));
    ui->pcBackgroudImagePreview = AddImage(Fill(frame->gameObject(), "Preview", 6), glm::vec4(1));
    ui->pcBackgroudImagePreview->setRaycastTarget(false);
    auto* choose = AddButton(Rect(extras, "ChooseBackground", {0, 1}, {0, 1}, {0, 1}, {340, -110}, {320, 70}),
                             "Cambia sfondo", 28, colors::accent, colors::textDark);
    choose->onClick.addListener([ui] { ui->OpenFileBrowser(); });

    // The manager sits on the canvas object, not on the settings panel, so deactivating that panel
    // does not deactivate it.
    auto* manager = canvas->addComponent<SettingsManager>();
    manager->settingsPanels = w.pages;
}

} // namespace

// Stretches over the canvas, then pulls the top edge down by the strip: 620 - 46 leaves 574 px of
// height. It stands outside the unnamed namespace because the inventory screen, built in another
// source file, needs it too.
eng::ui::RectTransform* ScreenArea(eng::GameObject* canvas, const std::string& name) {
    auto* r = Fill(canvas, name);
    r->setOffsetMax({0, -kMessageStripHeight});
    return r;
}

// The order of steps matters: the canvas must exist before the UIHandler that lives on it, and the
// handler before any button, since the listeners capture its pointer.
UIHandler* BuildComputer(glm::vec3 position, const std::vector<std::shared_ptr<eng::Texture>>& pictures) {
    eng::GameObject* laptop = eng::GameObject::create("Laptop");
    laptop->transform().setPosition(position);
    auto* screen = laptop->addComponent<eng::MeshRenderer>();
    // The canvas measures 0.5 x 0.31 m, so the box shows a rim of 2 cm at the sides and 1.5 cm
    // above and below.
    screen->mesh = eng::Mesh::box(glm::vec3(0.54f, 0.34f, 0.02f));
    screen->setMaterial(eng::Material::lit(glm::vec4(0.12f, 0.12f, 0.14f, 1), 0.7f));

    eng::ui::Canvas* canvas = WorldCanvas("Computer", kCanvasPixels, kPixelsPerUnit);
    eng::GameObject* root = canvas->gameObject();
    root->transform().setParent(&laptop->transform(), false);
    // The box is 0.02 deep, so its front face is at z = 0.01; the canvas floats 1 mm before it to
    // avoid fighting with it for depth.
    root->transform().setLocalPosition(glm::vec3(0, 0, 0.011f));
    // A world canvas reads looking along its +z: turned about y it reads from
    // the +z side, where the player stands.
    root->transform().setLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
    // The monitor hides the room behind it, and while the screen is on its picture covers the
    // face, which then need not be lit: a rectangle just behind the canvas tells the renderer.
    eng::GameObject* cover = eng::GameObject::create("ScreenCover", &laptop->transform());
    // Halfway between the box's face at 0.010 and the canvas at 0.011, so it can cover the face
    // without covering the picture.
    cover->transform().setLocalPosition(glm::vec3(0, 0, 0.0105f));
    auto* occluder = cover->addComponent<eng::Occluder>();
    // Pixels over pixels per unit gives metres: 1000 / 2000 = 0.5 by 620 / 2000 = 0.31, the same
    // area as the canvas.
    occluder->size = kCanvasPixels / kPixelsPerUnit;
    occluder->coveredBy = canvas;
    auto* ui = root->addComponent<UIHandler>();
    ui->rendererTextures = pictures;
    // Runs from red at 0 through yellow at 0.5 to green at 1, opaque throughout. Without the
    // middle key, halfway would be a dull mix of red and green.
    ui->sliderColorGradient.setKeys({{eng::Color{0.92f, 0.30f, 0.28f, 1}, 0.0f},
                                     {eng::Color{0.98f, 0.80f, 0.20f, 1}, 0.5f},
                                     {eng::Color{0.30f, 0.80f, 0.40f, 1}, 1.0f}},
                                    {{1, 0}, {1, 1}});

    auto* back = Fill(root, "Background");
    ui->pcBackgroudImage = AddImage(back, glm::vec4(1));
    back->gameObject()->getComponent<eng::ui::Image>()->setRaycastTarget(false);
    AddImage(Rect(root, "Taskbar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 44}), glm::vec4(0, 0, 0, 0.6f));
    // Each shortcut is 70 px high and they are 85 apart, leaving gaps of 15. The last one ends 486
    // px from the top, well above the taskbar, which begins at 576.
    DesktopButton(root, "Mercato", -30, ui, "shopIN", 1);
    DesktopButton(root, "Banca", -115, ui, "bankIN", 0);
    DesktopButton(root, "Inventario", -200, ui, "inventoryIN", 2);
    DesktopButton(root, "Impostazioni", -285, ui, "settingsIN", 5);
    auto* special = DesktopButton(root, "Offerta", -370, ui, "special", 3);
    ui->specialDropButton = special->gameObject();

    // A plain blue desktop until a picture is chosen.
    auto tex = std::make_shared<eng::Texture>(4, 4);
    // Only y changes the colour: row 0 is (30, 70, 140) and row 3 is (30, 106, 185), so the
    // desktop is a soft vertical gradient and every value fits in a byte.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            tex->setPixel(x, y, 30, static_cast<uint8_t>(70 + y * 12), static_cast<uint8_t>(140 + y * 15));
    // Must come after the setPixel calls, which only change the texture's pixels in memory; apply
    // sends them on for drawing.
    tex->apply();
    ui->defaultBackgroundSprite = eng::ui::Sprite::whole(tex);

    // The screens are added after the shortcuts, so an open one lies over them.
    BuildShop(root, ui);
    BuildBank(root, ui);
    BuildInventory(root, ui);
    BuildSettings(root, ui);

    // The computer's own message bar drops into its strip at the top of the screen while
    // a message shows and fades away after it, like the screen-space panel.
    AddImage(Rect(root, "MessageStrip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, kMessageStripHeight}),
             glm::vec4(0, 0, 0, 0.6f))
        ->setRaycastTarget(false);
    // Nearly as wide as the strip: a message is one line here, and the market's and the
    // leaderboard's longer ones did not fit in 700.
    auto* msg = Rect(root, "Messages", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -3}, {960, 40});
    auto* group = msg->gameObject()->addComponent<eng::ui::CanvasGroup>();
    // Starts invisible, so the bar does not show before the first message.
    group->alpha = 0;
    AddImage(msg, glm::vec4(1, 1, 1, 0.96f), GameArt::Panel(), true)->setRaycastTarget(false);
    auto* icon = Rect(msg->gameObject(), "Icon", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {8, 0}, {34, 34});
    auto* iconImage = AddImage(icon, glm::vec4(1), GameArt::SenderIcon(1));
    iconImage->setRaycastTarget(false);
    auto* textRect = Rect(msg->gameObject(), "Text", {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    // The icon ends at 8 + 34 = 42, so the text starts 10 px after it.
    textRect->setOffsetMin({52, 3});
    textRect->setOffsetMax({-12, -3});
    // The message handler and the panel's look are both given this one Animator, which is how the
    // handler's state changes reach the movement and fade.
    auto* anim = msg->gameObject()->addComponent<eng::Animator>();
    auto* look = msg->gameObject()->addComponent<MessagePanelAnimator>();
    look->animator = anim;
    look->group = group;
    look->panel = msg;
    // Must equal the position given to the Messages rectangle above. A 40 px bar in a 46 px strip
    // has 3 px to spare on each side, so a drop of 3 starts at the screen's top edge.
    look->shownPosition = {0, -3};
    look->dropDistance = 3;
    auto* handler = msg->gameObject()->addComponent<MessageHandler>();
    handler->hold = PlayerController::LookAtDealershipHold();
    handler->panelAnimator = anim;
    handler->testoMessaggio = AddText(textRect, "", 24, colors::text, eng::ui::TextAnchor::MiddleLeft, true);
    // A longer text (a picture's error, say) shrinks to fit rather than lose its end.
    handler->testoMessaggio->resizeTextForBestFit = true;
    handler->testoMessaggio->resizeTextMinSize = 14;
    // Equal to the size passed to AddText, so best fit can shrink a long message down to 14 but
    // does not enlarge a short one.
    handler->testoMessaggio->resizeTextMaxSize = 24;
    handler->iconaMessaggio = iconImage;
    for (const eng::Color32& c : MessageTypeColors())
        handler->coloriAvvisi.push_back(c);
    handler->iconeMittenti = GameArt::SenderIcons();
    ui->laptopMessageHandler = handler;
    return ui;
}

} // namespace computer
