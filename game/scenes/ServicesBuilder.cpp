/*
 * Creates in code the screens and components for the leaderboard, the rewarded ads, the prize
 * wheel and the start-up window, and wires them together by assigning their fields.
 * BuildGameServices drives the work: one leaderboard service is shared by the televisions, then
 * come the ad screens, the wheel if the scene has one, and the window. The link opener is copied
 * into components as they are built, so SetLinkOpener has to run first. Features that want an ad
 * get a relay from MakeRewardedAdService, which finds the scene's AdsHandler only when an ad is
 * asked for.
 */
#include "game/scenes/ServicesBuilder.h"

#include "engine/audio/AudioSource.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Transform.h"
#include "engine/services/LocalGameServices.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "game/content/GameArt.h"
#include "game/content/IconArt.h"
#include "game/content/SoundBank.h"
#include "game/content/TownBuilder.h"
#include "game/content/UiFactory.h"
#include "game/content/WheelArt.h"
#include "game/core/Catalogue.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/dealership/DealershipModelHandler.h"
#include "game/dealership/PickerWheel.h"
#include "game/dealership/SpecialDropHandler.h"
#include "game/driving/RewardedAdService.h"
#include "game/market/ShopHandler.h"
#include "game/online/AdsHandler.h"
#include "game/online/GooglePlayManager.h"
#include "game/online/LocalAdPanel.h"
#include "game/online/LocalAdService.h"
#include "game/scenes/DealershipBuilder.h"
#include "game/startup/GameStartupManager.h"
#include "game/ui/UIHandler.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

using namespace uifactory;
using eng::ui::TextAnchor;
namespace fs = std::filesystem;

namespace services {
namespace {

// Null until SetLinkOpener is called. The televisions' managers and the start-up window each take
// a copy of the pointer while being built, so setting another opener later reaches only what is
// built after that.
std::shared_ptr<eng::LinkOpener> gLinks;

// The leaderboard's score: what the bank shows as the dealership's total value.
// While the town is built, the bank's total; elsewhere the wallet.
class SceneWorth : public DealershipWorth {
  public:
    // Before a record is loaded DataHandler::data is null, and the worth is then 0.
    std::int64_t TotalValue() const override {
        if (DealershipModelHandler::SINGLETON) return accounts_->TotalValue();
        return DataHandler::data ? DataHandler::data->moneyInWallet : 0;
    }

  private:
    // Fetched once, when the object is created: whatever AccountsInUse returns at that moment is
    // kept for this object's whole life, so the accounts must be in place before BuildGameServices
    // runs.
    std::shared_ptr<const DealershipAccounts> accounts_ = dealershipbuilder::AccountsInUse();
};

// Rival dealerships for a new leaderboard, from the designer's file.
std::vector<eng::LeaderboardRival> LoadRivals() {
    // All or nothing: a file that can't be opened, broken JSON or an entry lacking a name or value
    // ends in the same warning and an empty list. The leaderboard can therefore always be created,
    // with or without rivals.
    std::vector<eng::LeaderboardRival> rivals;
    const fs::path file = eng::Paths::dataPath() / "rivals.json";
    try {
        std::ifstream in(file);
        if (!in) throw std::runtime_error("missing");
        // The last two arguments ask for exceptions on a syntax error, which the catch below
        // relies on, and refuse comments in the file.
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, true, false);
        for (const auto& r : j.at("rivals"))
            rivals.push_back({r.at("name").get<std::string>(), r.at("value").get<std::int64_t>()});
    } catch (const std::exception& e) {
        eng::logWarning(file.string(), ": no rival dealerships (", e.what(), ")");
        // Entries read before the failure are dropped too: if the third of five is faulty, the
        // first two do not stay behind as half a list.
        rivals.clear();
    }
    return rivals;
}

// Reads its settings at the time of the call. Without cloud.dir the cloud copy lives in a Cloud
// folder beside the leaderboard, inside the persistent data path.
std::shared_ptr<eng::GameServices> MakeGameServices() {
    const fs::path data = eng::Paths::persistentDataPath();
    const std::string cloud = GameConfig().getString("cloud.dir", "");
    return std::make_shared<eng::LocalGameServices>(PlayerName(), data / "Leaderboard.json",
                                                    cloud.empty() ? data / "Cloud" : fs::path(cloud),
                                                    LoadRivals());
}

// The rectangle has no size or offset of its own, so it covers exactly the span between the two
// anchors, given as fractions of the parent, and follows the parent's size. Raycasts are turned
// off so that a label lying over a button doesn't swallow the click.
eng::ui::Text* Label(eng::GameObject* parent, const std::string& name, glm::vec2 aMin, glm::vec2 aMax,
                     const std::string& text, int size, glm::vec4 color, TextAnchor align,
                     bool bold = false) {
    auto* r = Rect(parent, name, aMin, aMax, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* t = AddText(r, text, size, color, align, bold);
    t->setRaycastTarget(false);
    return t;
}

// ---- The leaderboard television ----

eng::GameObject* BuildRow() {
    // Called both for the template placed in the list and by the prefab for further rows, so the
    // two look alike. The columns are fractions of the row: place up to 0.12, name from 0.13 to
    // 0.62, value from there to 0.98.
    auto* row = eng::GameObject::create("Riga");
    auto* r = row->addComponent<eng::ui::RectTransform>();
    r->setSizeDelta({640, 62});
    AddImage(r, {1, 1, 1, 0.06f})->setRaycastTarget(false);
    Label(row, "Nome", {0.13f, 0}, {0.62f, 1}, "...", 28, colors::text, TextAnchor::MiddleLeft, true);
    Label(row, "Valore", {0.62f, 0}, {0.98f, 1}, "", 28, colors::accent, TextAnchor::MiddleRight, true);
    Label(row, "Posizione", {0.0f, 0}, {0.12f, 1}, "", 30, colors::textMuted, TextAnchor::MiddleCenter, true);
    return row;
}

// Builds the set under its building, so that it moves and hides with it, and hands the canvas
// parts to a GooglePlayManager. `computer` may be null; the manager's laptopMessageHandler is then
// left as it was.
void BuildTelevision(eng::GameObject* tvPoint, eng::GameObject* building,
                     const std::shared_ptr<eng::GameServices>& gameServices, UIHandler* computer,
                     const std::shared_ptr<const DealershipWorth>& worth) {
    auto* tv = eng::GameObject::create("Televisore");
    tv->transform().setParent(&building->transform(), false);
    // Position and rotation are set after the parent: the point's world pose is what counts,
    // whatever pose the building itself has.
    tv->transform().setPosition(tvPoint->transform().position());
    tv->transform().setRotation(tvPoint->transform().rotation());
    // The screen the manager watches for visibility: a thin lit panel over the set's glass.
    auto* screen = tv->addComponent<eng::MeshRenderer>();
    screen->mesh = eng::Mesh::box({1.38f, 0.78f, 0.004f});
    screen->setMaterial(eng::Material::lit({0.02f, 0.03f, 0.06f, 1}, 0.9f));

    auto* canvas = WorldCanvas("TVCanvas", {700, 400}, 500);
    canvas->gameObject()->transform().setParent(&tv->transform(), false);
    // The panel is 0.004 thick, so its face lies 0.002 from the centre. At 0.006 the canvas floats
    // 0.004 in front of it; at equal depth the two surfaces would flicker.
    canvas->gameObject()->transform().setLocalPosition({0, 0, 0.006f});
    // A canvas is read from behind its forward axis: turned to face the room.
    canvas->gameObject()->transform().setLocalEulerAngles({0, 180, 0});
    auto* root = canvas->gameObject();
    AddImage(Fill(root, "Sfondo"), {0.05f, 0.07f, 0.12f, 1})->setRaycastTarget(false);
    Label(root, "Titolo", {0, 0.80f}, {1, 0.97f}, "Classifica globale delle concessionarie", 30,
          colors::accent, TextAnchor::MiddleCenter, true);

    // The ranking and the error message take the same rectangle below the title, so they are meant
    // to alternate. The error starts hidden, and the manager receives both panels.
    auto* signedIn = Rect(root, "Classifica", {0.04f, 0.04f}, {0.96f, 0.80f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* list = Rect(signedIn->gameObject(), "Righe", {0, 0}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    auto* layout = list->gameObject()->addComponent<eng::ui::VerticalLayoutGroup>();
    layout->spacing = 8;
    layout->childControlWidth = true;
    auto* templ = BuildRow();
    templ->transform().setParent(&list->transform(), false);

    auto* error = Rect(root, "Errore", {0.04f, 0.04f}, {0.96f, 0.80f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* errorText = Label(error->gameObject(), "Testo", {0, 0}, {1, 1}, "", 30, colors::textMuted,
                            TextAnchor::MiddleCenter);
    error->gameObject()->setActive(false);

    // The manager sits on the canvas object and not on one of the two panels, so hiding either
    // panel doesn't switch off the component that has to show it again.
    auto* gpm = canvas->gameObject()->addComponent<GooglePlayManager>();
    gpm->services = gameServices;
    gpm->worth = worth;
    gpm->links = gLinks;
    gpm->helpVideoUrl = GameConfig().getString("links.help", "");
    gpm->leaderboardContainer = list->gameObject();
    gpm->recordTemplate = templ;
    gpm->recordPrefab = eng::Prefab{"Riga", [] { return BuildRow(); }};
    gpm->errorPanel = error->gameObject();
    gpm->errorText = errorText;
    gpm->authenticatedPanel = signedIn->gameObject();
    gpm->canvas = canvas;
    gpm->TVRenderer = screen;
    if (computer) gpm->laptopMessageHandler = computer->laptopMessageHandler;
}

// ---- Rewarded ads ----

void BuildAds() {
    // Above every other screen, the pause menu's "Indietro" too: it shows while the computer
    // is in use, where the prize wheel asks for an ad.
    auto* loadingCanvas = ScreenCanvas("CaricamentoPubblicita", 110);
    // The panel covers the whole screen and, unlike the pictures and labels on it, keeps its
    // raycasts, so clicks don't reach the screens below while an ad loads.
    auto* loading = Fill(loadingCanvas->gameObject(), "Pannello");
    AddImage(loading, {0.02f, 0.03f, 0.06f, 0.78f});
    auto* spin =
        Rect(loading->gameObject(), "Rotella", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {150, 150});
    AddImage(spin, {1, 1, 1, 1}, GameArt::Spinner())->setRaycastTarget(false);
    Label(loading->gameObject(), "Testo", {0, 0.3f}, {1, 0.42f}, "Caricamento della pubblicità...", 40,
          colors::text, TextAnchor::MiddleCenter, true);

    // Order 115 against the loading screen's 110: an ad that opens while the loading panel is
    // still up covers it.
    auto* adCanvas = ScreenCanvas("Pubblicita", 115);
    auto* adRoot = Fill(adCanvas->gameObject(), "Annuncio");
    AddImage(adRoot, {1, 1, 1, 1}, GameArt::BackgroundGradient());
    auto* emblem =
        Rect(adRoot->gameObject(), "Stemma", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 210}, {300, 300});
    AddImage(emblem, {1, 1, 1, 1}, GameArt::CarEmblem())->setRaycastTarget(false);
    Label(adRoot->gameObject(), "Titolo", {0, 0.47f}, {1, 0.58f}, "Autosalone", 96, colors::text,
          TextAnchor::MiddleCenter, true);
    Label(adRoot->gameObject(), "Slogan", {0, 0.40f}, {1, 0.47f},
          "Compra, esponi, vendi: la concessionaria è tua!", 40, colors::accent, TextAnchor::MiddleCenter,
          true);
    auto* tip = Label(adRoot->gameObject(), "Consiglio", {0.15f, 0.22f}, {0.85f, 0.38f}, "", 34, colors::text,
                      TextAnchor::MiddleCenter);
    auto* countdown = Label(adRoot->gameObject(), "ContoAllaRovescia", {0, 0.12f}, {1, 0.2f}, "", 38,
                            colors::textMuted, TextAnchor::MiddleCenter, true);
    Label(adRoot->gameObject(), "Annuncio", {0.02f, 0.92f}, {0.3f, 0.98f}, "Annuncio", 28, colors::textMuted,
          TextAnchor::MiddleLeft, true);
    auto* skipRect = Rect(adRoot->gameObject(), "Salta", {1, 1}, {1, 1}, {1, 1}, {-30, -30}, {90, 90});
    auto* skip = AddButton(skipRect, "X", 44, {0, 0, 0, 0.45f}, colors::text);
    auto* closeRect =
        Rect(adRoot->gameObject(), "Chiudi", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {560, 100});
    auto* close = AddButton(closeRect, "Chiudi e ritira il premio", 36, colors::accent, colors::textDark,
                            GameArt::Button());

    // LocalAdPanel lives on the canvas while `panel` points to the child below it. Only the child
    // is switched off at the end, so the component's own object stays active and can show it.
    auto* panel = adCanvas->gameObject()->addComponent<LocalAdPanel>();
    panel->panel = adRoot->gameObject();
    panel->tipText = tip;
    panel->countdownText = countdown;
    panel->skipButton = skipRect->gameObject();
    panel->closeButton = closeRect->gameObject();
    panel->tips = {
        "Consiglio: un ricarico basso vende in fretta, uno alto rende di più ma i clienti ci pensano due "
        "volte.",
        "Consiglio: alza il livello di un espositore dal suo tablet per esporre modelli più costosi.",
        "Consiglio: il mercato si rinnova a orari fissi. Torna al computer per le nuove offerte!",
        "Consiglio: le auto usate con pochi chilometri piacciono di più ai clienti.",
        "Consiglio: con una concessionaria più grande arrivano più clienti con l'autobus.",
    };
    // The listeners keep a checked reference instead of the raw pointer, so a click after the
    // panel is destroyed does nothing. The X and the claim button both call the same Close(): the
    // listeners themselves don't tell a skipped ad from a finished one.
    eng::Ref<LocalAdPanel> panelRef(panel);
    skip->onClick.addListener([panelRef] {
        if (panelRef) panelRef->Close();
    });
    close->onClick.addListener([panelRef] {
        if (panelRef) panelRef->Close();
    });
    adRoot->gameObject()->setActive(false);

    auto* ads = eng::GameObject::create("Pubblicita")->addComponent<AdsHandler>();
    ads->gameId = GameConfig().getString("ads.gameId", "autosalone-desktop");
    ads->loadingAdsPanel = loading->gameObject();
    ads->loadingImage = spin->gameObject();
    // The service gets the panel it shows ads on, so the panel has to exist before this line. The
    // mode comes from ads.provider, with local as the default.
    ads->service = std::make_shared<LocalAdService>(
        panelRef, LocalAdService::ModeFromSetting(GameConfig().getString("ads.provider", "local")));
    loading->gameObject()->setActive(false);
}

// ---- The prize wheel ----

void BuildWheel(SpecialDropHandler* drop) {
    // The catalogue as the game manager reads it on entering the scene (which comes later
    // than this builder); kept for the whole run, as the pieces point into it.
    static const auto catalogue = LoadCarCatalogue(eng::Paths::dataPath() / "cars.json");
    // Pointers are sorted instead of the cars, which leaves the catalogue in its own order and
    // lets each WheelPiece point straight at its entry.
    std::vector<const CarScripObj*> cars;
    for (const CarScripObj& c : catalogue.value)
        cars.push_back(&c);
    std::sort(cars.begin(), cars.end(),
              [](const CarScripObj* a, const CarScripObj* b) { return a->carPrice < b->carPrice; });
    if (cars.size() < 2) {
        eng::logWarning("Prize wheel: the catalogue has too few cars");
        return;
    }
    // Eight pieces from the cheapest to the dearest model; the cheap ones come up most.
    const float chances[] = {30, 22, 16, 12, 8, 6, 4, 2};
    const std::size_t pieces = std::min<std::size_t>(8, cars.size());

    auto* canvas = ScreenCanvas("DropSpeciale", 80);
    auto* overlay = Fill(canvas->gameObject(), "Pannello");
    AddImage(overlay, {0.02f, 0.03f, 0.06f, 0.72f});
    auto* window = Rect(overlay->gameObject(), "Finestra", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                        {1000, 1000});
    AddImage(window, {1, 1, 1, 1}, GameArt::Panel(), true);
    Label(window->gameObject(), "Titolo", {0, 0.9f}, {1, 0.98f}, "Ruota dei premi!", 60, colors::accent,
          TextAnchor::MiddleCenter, true);
    Label(window->gameObject(), "Sottotitolo", {0.05f, 0.855f}, {0.95f, 0.905f},
          "Gira la ruota: l'auto su cui si ferma arriva nuova nel tuo magazzino.", 30, colors::text,
          TextAnchor::MiddleCenter);
    // Low enough that the pointer above it stays clear of the line under the title.
    constexpr float kWheel = 640, kWheelY = -15;
    auto* disc = Rect(window->gameObject(), "Ruota", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, kWheelY},
                      {kWheel, kWheel});
    // The wheel's pictures are drawn when it first opens: most starts never show it.
    const int slices = static_cast<int>(pieces);
    AddImage(disc, {1, 1, 1, 1},
             eng::ui::Sprite::whole(
                 GameArt::ToTextureWhenShown(512, 512, [slices] { return WheelDisc(512, slices); })))
        ->setRaycastTarget(false);
    auto* pointer = Rect(window->gameObject(), "Indicatore", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                         {0, kWheelY + kWheel * 0.5f + 10}, {70, 70});
    AddImage(pointer, {1, 1, 1, 1},
             eng::ui::Sprite::whole(GameArt::ToTextureWhenShown(64, 64, [] { return WheelPointer(64); })))
        ->setRaycastTarget(false);

    auto* wheel = window->gameObject()->addComponent<PickerWheel>();
    // The disc is both the circle and the parent of the pieces, so whatever turns the disc carries
    // the pieces with it.
    wheel->wheelCircle = disc->gameObject();
    wheel->piecesParent = disc->gameObject();
    wheel->wheelSize = kWheel;
    for (std::size_t i = 0; i < pieces; ++i) {
        // Even steps through the sorted list with both ends included. With 20 cars and 8 pieces, i
        // * 19 / 7 gives 0, 2, 5, 8, 10, 13, 16, 19. With eight cars or fewer the index is simply
        // i, so no car comes up twice. The max guards the division should pieces ever be 1.
        const CarScripObj* car = cars[(i * (cars.size() - 1)) / std::max<std::size_t>(1, pieces - 1)];
        WheelPiece p;
        p.Car = car;
        p.Label = car->carName;
        p.Chance = chances[i];
        // The style is captured on its own, so the delayed drawing doesn't depend on the loop's
        // variables.
        p.Icon = eng::ui::Sprite::whole(GameArt::ToTextureWhenShown(256, 128, [style = car->style] {
            return CarThumbnail(style, eng::Color{1, 1, 1, 1});
        }));
        wheel->wheelPieces.push_back(p);
    }
    auto* tick = window->gameObject()->addComponent<eng::AudioSource>();
    tick->playOnAwake = false;
    wheel->audioSource = tick;
    wheel->tickAudioClip = SoundBank::get().tickClip;

    auto* spinRect =
        Rect(window->gameObject(), "Gira", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {-130, 40}, {340, 100});
    auto* spin =
        AddButton(spinRect, "Gira la ruota", 38, colors::accent, colors::textDark, GameArt::Button());
    // Centred on the button's upper right corner, so it hangs partly outside. With raycasts off, a
    // click on the badge still counts as one on the button.
    auto* adBadge = Rect(spinRect->gameObject(), "Video", {1, 1}, {1, 1}, {0.5f, 0.5f}, {-10, -6}, {110, 44});
    AddImage(adBadge, colors::bad, GameArt::Button(), true)->setRaycastTarget(false);
    Label(adBadge->gameObject(), "Testo", {0, 0}, {1, 1}, "Video", 24, colors::text, TextAnchor::MiddleCenter,
          true);
    // Same anchor, offset and size as the spin button, so the two occupy one spot and `drop` gets
    // both to choose between. The close button stands clear of them: they end 40 right of the
    // centre and it begins at 70.
    auto* skipRect =
        Rect(window->gameObject(), "Salta", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {-130, 40}, {340, 100});
    auto* skip = AddButton(skipRect, "Salta", 38, colors::panelLight, colors::textDark, GameArt::Button());
    auto* closeRect =
        Rect(window->gameObject(), "Chiudi", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {220, 40}, {300, 100});
    auto* close = AddButton(closeRect, "Chiudi", 38, colors::panelLight, colors::textDark, GameArt::Button());

    drop->spinWheel = wheel;
    drop->spinWheelButton = spin;
    drop->skipSpinButton = skip;
    drop->closePanelButton = close;
    drop->adsImage = adBadge->gameObject();
    drop->specialDropPanel = overlay->gameObject();
}

// ---- The start-up window ----

struct Page {
    const char* title;
    const char* body;
};

// A page fills its parent completely, so pages under the same parent lie on top of each other and
// only one should be active at a time. None is hidden here.
eng::GameObject* BuildPage(eng::GameObject* parent, const std::string& name, const std::string& title,
                           const std::string& body) {
    auto* page = Rect(parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Label(page->gameObject(), "Titolo", {0.05f, 0.78f}, {0.95f, 0.90f}, title, 56, colors::accent,
          TextAnchor::MiddleCenter, true);
    Label(page->gameObject(), "Testo", {0.07f, 0.05f}, {0.93f, 0.78f}, body, 34, colors::text,
          TextAnchor::UpperLeft);
    return page->gameObject();
}

// Serves as template in the grid and as prefab for the copies, like BuildRow for the television.
// It gets no listener here.
eng::GameObject* BuildPageButton() {
    auto* go = eng::GameObject::create("Pagina");
    auto* r = go->addComponent<eng::ui::RectTransform>();
    r->setSizeDelta({64, 64});
    // The window writes each copy's page number into the label.
    AddButton(r, "1", 30, {0.55f, 0.58f, 0.64f, 1}, colors::textDark, GameArt::Button());
    return go;
}

// Builds the pages, the page numbers and the buttons, then gives them to a GameStartupManager on
// the canvas. The manager's panel is the overlay below the canvas, so closing the window leaves
// the manager itself active.
void BuildStartupWindow() {
    auto* canvas = ScreenCanvas("FinestraIniziale", 70);
    auto* overlay = Fill(canvas->gameObject(), "Finestra");
    AddImage(overlay, {0.02f, 0.03f, 0.06f, 0.70f});
    auto* window = Rect(overlay->gameObject(), "Riquadro", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20},
                        {1400, 860});
    AddImage(window, {1, 1, 1, 1}, GameArt::Panel(), true);
    auto* pages = Rect(window->gameObject(), "Pagine", {0, 0.16f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});

    static const Page kPages[] = {
        {"Benvenuto in Autosalone!",
         "Sei il nuovo titolare di una piccola concessionaria. Compra auto nuove e usate sul mercato, "
         "mettile in "
         "esposizione e vendile ai clienti che arrivano con l'autobus.\n\nCon i guadagni migliori gli "
         "espositori, "
         "compri concessionarie più grandi e auto tutte tue da guidare per la città."},
        {"Come si vende un'auto",
         "1. Vai al computer sulla scrivania e apri il Mercato: scegli un'offerta e comprala.\n2. Apri "
         "l'Inventario, scegli il ricarico e metti l'auto in esposizione.\n3. Aspetta i clienti: scendono "
         "dall'autobus, guardano l'auto e decidono se comprarla.\n\nUn ricarico alto rende di più, ma vende "
         "meno "
         "spesso. Il mercato si rinnova a orari fissi."},
        {"I comandi", "A piedi: la levetta in basso a sinistra (o W A S D) per camminare, trascina lo "
                      "schermo per guardarti "
                      "intorno, \"Corri\" (Maiusc) e \"Salta\" (Spazio).\n\nIn auto: \"<\" e \">\" (A / D) "
                      "per sterzare, \"Gas\" "
                      "e \"Freno\" (W / S), \"Freno a mano\" (Spazio), \"Turbo\" (Maiusc), \"Scendi\" "
                      "(E).\n\nEsc chiude le "
                      "finestre e mette in pausa; F11 passa a schermo intero."},
    };
    auto* manager = canvas->gameObject()->addComponent<GameStartupManager>();
    // The order of kPages is the order of the panels, and the object names count from 1: Pagina1,
    // Pagina2, Pagina3. Adding an entry to the table is enough to add a page.
    for (std::size_t i = 0; i < std::size(kPages); ++i)
        manager->defaultPanels.push_back(eng::Ref<eng::GameObject>(BuildPage(
            pages->gameObject(), "Pagina" + std::to_string(i + 1), kPages[i].title, kPages[i].body)));

    // This page and the banned one go into fields of their own and not into defaultPanels, so they
    // aren't part of the ordinary sequence; the manager decides about them.
    auto* recovery = BuildPage(pages->gameObject(), "Recupero", "Partita trovata sul cloud",
                               "Sul cloud c'è una partita salvata. Vuoi continuarla al posto di questa?\n\n"
                               "La partita su questo computer verrà sostituita.");
    auto* value = Label(recovery, "Valore", {0.1f, 0.12f}, {0.6f, 0.5f}, "", 34, colors::accent,
                        TextAnchor::MiddleLeft, true);
    // The page is 1400 wide, so the button, 380 wide and centred at 0.78, covers 902 to 1282. The
    // value label ends at 0.6, or 840, and stays clear of it.
    auto* recoverRect =
        Rect(recovery, "Recupera", {0.78f, 0.22f}, {0.78f, 0.22f}, {0.5f, 0.5f}, {0, 0}, {380, 100});
    auto* recover = AddButton(recoverRect, "Recupera la partita", 34, colors::accent, colors::textDark,
                              GameArt::Button());
    manager->googlePlayRecoveryPanel = {recovery, value, recover};
    auto* banned =
        BuildPage(pages->gameObject(), "Bandito", "Classifica non disponibile",
                  "Il tuo nome è nella lista dei giocatori esclusi dalla classifica globale: il tuo "
                  "punteggio non verrà pubblicato.\n\nPuoi continuare a giocare normalmente. Se pensi che "
                  "sia un errore, scrivici.");
    manager->googlePlayBannedPanel = {banned};

    // Centred in the window, the grid spans 400 to 1000 of its 1400 units, while the exit button
    // starts at 900. Numbers gathered round the middle stay clear of that button only as long as
    // they are few.
    auto* grid =
        Rect(window->gameObject(), "NumeriPagine", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {600, 64});
    auto* h = grid->gameObject()->addComponent<eng::ui::HorizontalLayoutGroup>();
    h->spacing = 14;
    h->childAlignment = TextAnchor::MiddleCenter;
    auto* templ = BuildPageButton();
    templ->transform().setParent(&grid->transform(), false);
    manager->pagesNumberGrid = grid->gameObject();
    manager->pageNumberTemplate = templ;
    manager->pageNumberPrefab = eng::Prefab{"Pagina", [] { return BuildPageButton(); }};

    // Shared by all the listeners below; each keeps its own copy and checks it before the call, so
    // a button outliving the manager does nothing.
    eng::Ref<GameStartupManager> ref(manager);
    auto* prevRect = Rect(window->gameObject(), "Indietro", {0, 0}, {0, 0}, {0, 0}, {40, 32}, {110, 84});
    AddButton(prevRect, "<", 48, colors::panelLight, colors::textDark, GameArt::Button())
        ->onClick.addListener([ref] {
            if (ref) ref->PreviousPanel();
        });
    auto* nextRect = Rect(window->gameObject(), "Avanti", {1, 0}, {1, 0}, {1, 0}, {-40, 32}, {110, 84});
    AddButton(nextRect, ">", 48, colors::panelLight, colors::textDark, GameArt::Button())
        ->onClick.addListener([ref] {
            if (ref) ref->NextPanel();
        });
    // Anchored to the right edge like the next button: that one takes 40 to 150 from the edge,
    // this one 170 to 500, which leaves a gap of 20. Widening either means moving this offset.
    auto* exitRect = Rect(window->gameObject(), "Esci", {1, 0}, {1, 0}, {1, 0}, {-170, 32}, {330, 84});
    AddButton(exitRect, "Inizia a giocare", 34, colors::accent, colors::textDark, GameArt::Button())
        ->onClick.addListener([ref] {
            if (ref) ref->ClosePanel();
        });
    manager->exitBTN = exitRect->gameObject();
    auto* mailRect = Rect(window->gameObject(), "Scrivici", {1, 1}, {1, 1}, {1, 1}, {-220, -24}, {180, 60});
    AddButton(mailRect, "Scrivici", 26, colors::panelLight, colors::textDark, GameArt::Button())
        ->onClick.addListener([ref] {
            if (ref) ref->EmailToCreator();
        });
    auto* socialRect = Rect(window->gameObject(), "Seguici", {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {180, 60});
    AddButton(socialRect, "Seguici", 26, colors::panelLight, colors::textDark, GameArt::Button())
        ->onClick.addListener([ref] {
            if (ref) ref->GotoCreatorTikTok();
        });
    manager->startupPanel = overlay->gameObject();
    manager->links = gLinks;
    manager->socialPageUrl = GameConfig().getString("links.social", "");
    manager->contactMail = GameConfig().getString("links.mail", "");
    // Just the exact text "no" keeps the window away; another value, or no setting at all, shows
    // it.
    manager->showAtStart = GameConfig().getString("startup.window", "yes") != "no";
}

// A feature's ads through the scene's AdsHandler (the record's reward is banked there).
class SceneAds : public RewardedAdService {
  public:
    SceneAds() {
        // Inside the lambda the bare name OnUserRewarded is the member inherited from
        // RewardedAdService, not the AdsHandler event being subscribed to.
        AdsHandler::OnUserRewarded.add(this, 1, [this] { OnUserRewarded.raise(); });
    }
    // The listener captures `this`, so it has to go before the object does, or the next reward
    // would call into freed memory. Removal uses the same pair, `this` and 1, as the subscription.
    ~SceneAds() override { AdsHandler::OnUserRewarded.remove(this, 1); }
    void ShowAd() override {
        // Looked up on each call and not stored, so the service may be made before the scene has
        // its AdsHandler. Without one, a request is logged and no reward follows.
        if (AdsHandler::SINGLETON)
            AdsHandler::SINGLETON->ShowAd();
        else
            eng::logWarning("Ads: no ad component in the scene");
    }
};

} // namespace

std::shared_ptr<RewardedAdService> MakeRewardedAdService() {
    return std::make_shared<SceneAds>();
}

void SetLinkOpener(std::shared_ptr<eng::LinkOpener> opener) {
    gLinks = std::move(opener);
}

std::string PlayerName() {
    std::string name = GameConfig().getString("player.name", "");
    if (!name.empty()) return name;
    // getpwuid returns storage that later calls may overwrite, so the name is copied at once. It
    // yields null when the user id has no account entry, as can happen in a container; USER is
    // tried next, and "Giocatore" is the last resort, so the result is never empty.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) name = pw->pw_name;
    if (name.empty())
        if (const char* user = std::getenv("USER")) name = user;
    return name.empty() ? "Giocatore" : name;
}

void BuildGameServices(TownScene& town, SpecialDropHandler* wheel) {
    // Created on the first call and kept for the rest of the run, so rebuilding the scene goes on
    // with the same leaderboard. In return, player.name, cloud.dir and the rivals file are read
    // for it only once.
    static std::shared_ptr<eng::GameServices> gameServices = MakeGameServices();
    auto worth = std::make_shared<SceneWorth>();
    for (std::size_t i = 0; i < town.buildings.size(); ++i) {
        // Points count from 1 and buildings from 0: buildings[0] looks for "dealer1.tv". A
        // building whose point is absent or null gets no television, and the loop goes on with the
        // next one.
        const std::string tv = "dealer" + std::to_string(i + 1) + ".tv";
        auto it = town.points.find(tv);
        if (it == town.points.end() || !it->second) continue;
        eng::GameObject* building = town.buildings[i];
        UIHandler* computer = building->getComponentInChildren<UIHandler>(true);
        BuildTelevision(it->second, building, gameServices, computer, worth);
    }
    BuildAds();
    if (wheel) {
        BuildWheel(wheel);
        // For demos and screenshots: the special drop offered at once.
        if (GameConfig().getString("debug.specialDrop", "") == "open")
            wheel->invoke("OpenSpecialDrop", 0.5f, [wheel] { wheel->TogglePanel(true); });
    }
    BuildStartupWindow();
}

} // namespace services
