/*
 * Runs the laptop's UIHandler in the fixture's scene and checks what the player would see. The
 * behaviour tests change the pose, the record or the network fake, step the runtime, press buttons
 * by passing their names to StartAnimation, and read panels, texts and call counts. The layout
 * tests compare rectangles in canvas units, or project corners of the laptop's screen through the
 * camera into viewport shares from 0 to 1. The last test builds a computer without the usual
 * services and collects the errors it logs.
 */
#include "tests/game/ui/ComputerFixture.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Screen.h"
#include "engine/scene/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/content/UiFactory.h"
#include "game/customers/SubtitlesHandler.h"
#include "game/ui/ComputerViewCamera.h"
#include "game/ui/PauseMenuHandler.h"

// The rows sit on both sides of each grouping step and check that the sign does not count as a
// digit: -500 stays whole and -123456 gets one dot. INT32_MIN is there because its positive
// counterpart does not fit in 32 bits, so negating it first would overflow.
TEST(FormatNumberWithDotsEveryTousand, GroupsDigitsByThree) {
    const struct {
        std::int32_t n;
        const char* text;
    } cases[] = {
        {0, "0"},
        {100, "100"},
        {999, "999"},
        {1000, "1.000"},
        {6000, "6.000"},
        {25000, "25.000"},
        {500000, "500.000"},
        {1234567, "1.234.567"},
        {-500, "-500"},
        {-1000, "-1.000"},
        {-123456, "-123.456"},
        {INT32_MAX, "2.147.483.647"},
        {INT32_MIN, "-2.147.483.648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(UIHandler::FormatNumberWithDotsEveryTousand(c.n), c.text);
    }
}

TEST_F(ComputerTest, WakesOnlyWithinReachAndLookingAtTheLaptop) {
    // The rows bracket the reach: 1.7 by 1.7 is about 2.40 away and wakes the laptop, 2.6 does
    // not. In the height row the player is 2.4 away on the ground but about 5.5 in a straight
    // line, so only a horizontal distance lets it pass.
    const struct {
        const char* what;
        glm::vec3 position, forward;
        bool on;
    } cases[] = {
        {"in front, facing it", {0, 0, 1.5f}, {0, 0, -1}, true},
        {"heights do not count", {0, 6, 2.4f}, {0, 0, -1}, true},
        {"diagonal, 2.40 away", {1.7f, 0, 1.7f}, glm::normalize(glm::vec3(-1, 0, -1)), true},
        {"facing away", {0, 0, 1.5f}, {0, 0, 1}, false},
        {"looking sideways", {0, 0, 1.5f}, {1, 0, 0}, false},
        {"2.6 away", {0, 0, 2.6f}, {0, 0, -1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        playerPosition = {0, 0, 50}; // walk off first, so each case starts switched off
        seconds(1.1);
        // If the screen were still on from the row before, a row expecting it on would pass
        // without proving anything.
        ASSERT_FALSE(ui->CanvasRenderer->enabled());
        playerPosition = c.position;
        playerForward = c.forward;
        seconds(1.1);
        EXPECT_EQ(ui->CanvasRenderer->enabled(), c.on);
    }
}

// The player keeps the fixture's default pose, which is the first waking row of the test above, so
// the camera alone decides the result.
TEST_F(ComputerTest, TheLaptopOutOfTheCamerasViewKeepsItOff) {
    camera->transform().lookAt(glm::vec3(0, 1.6f, 20)); // the camera turns away, the player still faces it
    seconds(1.1);
    EXPECT_FALSE(ui->CanvasRenderer->enabled());
}

TEST_F(ComputerTest, WalkingAwayClosesEveryScreenAndFreesTheStands) {
    // Two offers, so that the stand at index 1 has a car to show and comes on with the shop.
    data().usedCarsInShop = {Offer(1, 1000, 5000), Offer(2, 2000, 9000)};
    seconds(1.1);
    ASSERT_TRUE(ui->CanvasRenderer->enabled());
    ui->StartAnimation("shopIN");
    ui->StartAnimation("bankIN");
    // Proves that a stand was on; without it the loop at the end would also pass for stands that
    // never appeared.
    ASSERT_TRUE(stands->exposersTransform[1]->activeSelf());
    // Farther than the 2.6 at which the laptop is already expected to stay off.
    playerPosition = {0, 0, 3};
    seconds(1.1);
    EXPECT_FALSE(ui->CanvasRenderer->enabled());
    EXPECT_FALSE(ui->shopPanel->activeSelf());
    EXPECT_FALSE(ui->bankPanel->activeSelf());
    for (auto& s : stands->exposersTransform)
        EXPECT_FALSE(s->activeSelf());
}

// The start of the name picks the screen and the ending picks the direction: IN opens the bank and
// another ending closes it. The wheel is the exception, as "special" opens it with or without IN,
// hence the count of two.
TEST_F(ComputerTest, ScreenButtonsOpenAndCloseByPrefixAndSuffix) {
    ui->StartAnimation("bankIN");
    EXPECT_TRUE(ui->bankPanel->activeSelf());
    ui->StartAnimation("bankWHATEVER");
    EXPECT_FALSE(ui->bankPanel->activeSelf());
    ui->StartAnimation("special");
    ui->StartAnimation("specialIN");
    EXPECT_EQ(screens->wheelOpened, 2);
    // A name with no matching screen must leave the panels alone, though it still clicks.
    ui->StartAnimation("unknownIN");
    EXPECT_FALSE(ui->shopPanel->activeSelf());
    EXPECT_TRUE(EffectPlaying()); // every button clicks
}

TEST_F(ComputerTest, BankRollsItsStatisticsAndKeepsTheBalanceCurrent) {
    // The titles are one letter each so that the loop below can keep them in a string and compare
    // just its last character.
    ui->rollingBankStatistics = {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}};
    ui->rollingBankStatisticsSpeed = 5;
    // The two add up to the 12.500$ shown under title A. The exposed car below is left out of that
    // figure and enters only the dealership's worth.
    data().carsInInventory = {Offer(1, 0, 10000), Offer(2, 0, 2500)};
    data().carsOnExposure = {Offer(2, 0, 7000)};
    seconds(1.1);
    ui->StartAnimation("bankIN");
    EXPECT_EQ(ui->changingTitleText->text(), "A");
    EXPECT_EQ(ui->changingValueText->text(), "12.500$");
    // Worth: wallet 20.000 + usable inventory 12.500 + exposed 7.000.
    EXPECT_EQ(ui->dealershipValueText->text(), "39.500$");
    EXPECT_EQ(ui->bankBalanceText->text(), "20.000$");

    std::string seen;
    std::vector<int> held;
    // Each round runs 6 frames, a tenth of a second, so the counts in held are tenths too.
    for (int s = 0; s < 24 * 10; ++s) { // 24 s in tenths
        frames(6);
        const std::string t = ui->changingTitleText->text();
        // The empty test must come first, because back() on an empty string is undefined. After
        // that, a letter is added only when the title changes, and held gains a counter for it.
        if (seen.empty() || t != std::string(1, seen.back())) {
            seen += t;
            held.push_back(0);
        }
        ++held.back();
    }
    // Reaching the second A takes four changes, about 20 s at 5 s each, and proves that the list
    // wraps round.
    EXPECT_EQ(seen.substr(0, 5), "ABCDA");
    // The first and last entries are skipped because the sampling starts and stops in the middle
    // of them. The others may last from 5 to 6 s, which leaves some slack above the set speed.
    for (size_t i = 1; i + 1 < held.size(); ++i) { // whole intervals, in tenths of a second
        EXPECT_GE(held[i], 50);
        EXPECT_LE(held[i], 60);
    }
    ui->StartAnimation("bankOUT");
    ui->StartAnimation("bankIN");
    EXPECT_EQ(ui->changingTitleText->text(), std::string(1, seen.back())); // the index survives

    // No frame runs between the payment and the check, so the open bank has to update its balance
    // at once.
    CurrencyHandler::SINGLETON->AddMoneys(1500);
    EXPECT_EQ(ui->bankBalanceText->text(), "21.500$");
}

TEST_F(ComputerTest, SpecialDropButtonNeedsInternetAndNoTutorial) {
    // The fake draws the lower bound each time, so this chance gives the same result on each run.
    ui->specialDropPanelChanceOfExit = 1;
    seconds(1.1);
    EXPECT_TRUE(ui->enableSpecialDropButton);
    EXPECT_TRUE(ui->specialDropButton->activeSelf());

    // Losing the connection must hide the button and also close the wheel, which the fake's
    // counter shows.
    network->reachable = false;
    seconds(1);
    EXPECT_FALSE(ui->enableSpecialDropButton);
    EXPECT_FALSE(ui->specialDropButton->activeSelf());
    EXPECT_GT(screens->wheelClosed, 0);

    // The connection is back, so the tutorial is now the one thing that can keep the button
    // hidden.
    network->reachable = true;
    data().hasToTutorial = true;
    seconds(2);
    EXPECT_FALSE(ui->specialDropButton->activeSelf());
}

TEST_F(ComputerTest, BackgroundFallsBackToTheDefaultWithTheErrorShown) {
    auto picture = std::make_shared<eng::Texture>(64, 32);
    ui->ChangePCBackground(picture, "");
    // Compares addresses: the image has to use the very texture handed in, not a copy.
    EXPECT_EQ(ui->pcBackgroudImage->sprite()->texture.get(), picture.get());
    ASSERT_TRUE(ui->pcBackgroudImagePreview); // the settings screen shows the same picture
    EXPECT_EQ(ui->pcBackgroudImagePreview->sprite()->texture.get(), picture.get());
    // The sprite spans the whole 64 by 32 picture, with no cropping.
    EXPECT_EQ(ui->pcBackgroudImage->sprite()->rect, glm::vec4(0, 0, 64, 32));

    // A null picture stands for a failed load: the reason goes to the message bar and the default
    // sprite's texture replaces the earlier picture.
    ui->ChangePCBackground(nullptr, "Immagine non valida");
    EXPECT_EQ(LaptopMessage(), "Immagine non valida");
    EXPECT_EQ(ui->pcBackgroudImage->sprite()->texture, ui->defaultBackgroundSprite->texture);
}

TEST_F(ComputerTest, SavedBackgroundPathIsAskedForAtStart) {
    const auto& asked = network->asked;
    data().savePCbackgroundPath = "/tmp/sfondo.png";
    // The fixture's own computer had its first frame before the path was set, so the single
    // request counted below comes from this one.
    UIHandler* second = Computer({5, 1, 0});
    frames(1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "/tmp/sfondo.png");
    // False because the path is already in the record; choosing a new file through the browser
    // asks with true, so that it gets saved.
    EXPECT_FALSE(asked[0].second);
    second->OpenFileBrowser();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], std::make_pair(std::string(), true));
}

namespace {

// Used, the computer's screen fills most of the window along its tighter side, and never spills over.
// The message bar shows for seconds after a market refresh, when the player is reading a
// screen: nothing of the desktop or of any screen (titles, tabs, close buttons, dialogs)
// may lie under it.
TEST_F(ComputerTest, TheMessageBarCoversNothingOfAnyScreen) {
    eng::Transform& root = ui->CanvasRenderer->transform();
    eng::Transform* bar = root.find("Messages");
    ASSERT_NE(bar, nullptr);
    const eng::ui::Rect barRect = bar->gameObject()->getComponent<eng::ui::RectTransform>()->rect();
    // A bar not yet laid out would have an empty rectangle that overlaps nothing, and the test
    // would pass for the wrong reason.
    ASSERT_GT(barRect.width(), 300.0f);
    std::vector<std::string> checked;
    // A std::function, because the lambda calls itself by name. It descends through children
    // without a RectTransform as well, and reaches panels that this test never opens.
    std::function<void(eng::Transform&, const std::string&)> walk = [&](eng::Transform& t,
                                                                        const std::string& path) {
        for (eng::Transform* c : t.children()) {
            const std::string own = c->gameObject()->name();
            // The desktop picture, the bar's own strip and the bar itself lie behind or are it.
            if (path.empty() && (own == "Background" || own == "MessageStrip" || own == "Messages")) continue;
            const std::string name = path.empty() ? own : path + "/" + own;
            if (auto* r = c->gameObject()->getComponent<eng::ui::RectTransform>()) {
                const eng::ui::Rect over = r->rect().intersect(barRect);
                // Both sides must be positive, so elements that merely share an edge with the bar
                // are accepted.
                EXPECT_FALSE(over.width() > 0 && over.height() > 0) << name << " lies under the bar";
                checked.push_back(name);
            }
            walk(*c, name);
        }
    };
    walk(root, "");
    // Guards the walk itself: if one of these is renamed or no longer reached, the test fails
    // instead of silently checking less.
    for (const char* must : {"ShopPanel/Title", "ShopPanel/Usate", "ShopPanel/Nuove", "ShopPanel/Chiudi",
                             "BankPanel/Title", "InventoryPanel/Title", "InventoryPanel/Hint",
                             "SettingsPanel/Title", "SettingsPanel/Gioco", "Mercato"})
        EXPECT_NE(std::find(checked.begin(), checked.end(), must), checked.end()) << must << " was checked";
}

// While a tutorial line shows along the bottom, the screen is framed above it, so the line
// covers none of its buttons; without one it takes the whole height again.
TEST_F(ComputerTest, ScreenInUseFillsTheWindowWhateverItsShapeAboveATutorialLine) {
    auto* view = eng::GameObject::create("ComputerView")->addComponent<ComputerViewCamera>();
    view->computer = ui;
    eng::ui::Canvas* strip = uifactory::ScreenCanvas("Sottotitoli", 40);
    auto* subtitles = strip->gameObject()->addComponent<SubtitlesHandler>();
    eng::ui::RectTransform* line = uifactory::Rect(strip->gameObject(), "SubtitlePanel", {0.5f, 0}, {0.5f, 0},
                                                   {0.5f, 0}, {0, 40}, {1200, 150});
    subtitles->subtitlesObject = line->gameObject();
    // Wide, square and tall windows, so that the tighter side is sometimes the height and
    // sometimes the width.
    const glm::ivec2 windows[] = {{1280, 720}, {800, 800}, {1600, 700}, {720, 1280}};
    // The second false checks that the room given up for the line is taken back once it closes.
    for (const bool shown : {false, true, false}) {
        if (shown) {
            subtitles->SendSubtitleWithoutLeaving("Apri la banca.");
        } else {
            subtitles->CloseSubtitlePanel();
        }
        for (glm::ivec2 w : windows) {
            SCOPED_TRACE(testing::Message() << w.x << "x" << w.y << (shown ? " with a line" : ""));
            eng::Screen::set(w.x, w.y, 96);
            seconds(2);
            // The corners mean something only once the camera has finished moving to the computer;
            // halfway there they would be off.
            ASSERT_GT(view->Blend(), 0.99f);
            // The line's top, as a share of the window's height.
            const float top = shown ? line->rect().max.y / strip->size().y : 0.0f;
            if (shown) {
                ASSERT_GT(top, 0.04f);
            }
            // Takes a point of the canvas, measured from its bottom left corner in worldSize
            // units, into the world; the camera then turns it into a share of the window.
            const glm::mat4 m = ui->CanvasRenderer->modelMatrix();
            const glm::vec2 size = ui->CanvasRenderer->worldSize;
            // Starts inside out, so the first corner sets both bounds.
            glm::vec2 lo(1e9f), hi(-1e9f);
            for (glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(size.x, 0), glm::vec2(0, size.y), size}) {
                const glm::vec3 v = camera->worldToViewportPoint(glm::vec3(m * glm::vec4(corner, 0, 1)));
                lo = glm::min(lo, glm::vec2(v));
                hi = glm::max(hi, glm::vec2(v));
            }
            const float clear = view->BottomClear();
            EXPECT_GE(lo.y, top) << "the line covers the bottom of the screen";
            EXPECT_NEAR(clear, shown ? top + view->bottomMargin : 0.0f, 0.005f);
            const float band = 1.0f - clear;
            // Width is measured against the whole window but height against the band left above
            // the line, so the width is scaled by the band before the larger is taken. With a fill
            // of 0.9 and a band of 0.8, a width of 0.9 and a height of 0.72 both come to 0.72.
            EXPECT_NEAR(std::max((hi.x - lo.x) * band, hi.y - lo.y), view->screenFill * band, 0.02f);
            EXPECT_GE(lo.x, 0.0f);
            EXPECT_LE(hi.x, 1.0f);
            EXPECT_LE(hi.y, 1.0f);
            EXPECT_NEAR((lo.x + hi.x) / 2, 0.5f, 0.01f) << "centred";
            // With 0.2 kept clear the band is 0.8 high and its middle lies at 0.6.
            EXPECT_NEAR((lo.y + hi.y) / 2, clear + band / 2, 0.01f) << "centred in the band";
        }
    }
    // The window size is set through a static call, so the test puts it back for those that run
    // after it.
    eng::Screen::set(1280, 720, 96);
}

// "Indietro" shows at the bottom left while the computer is in use; it covered the bottom
// of the screen, and a tap on the inventory's "< Indietro" there left the computer instead.
TEST_F(ComputerTest, TheScreenInUseStaysAboveTheBackButton) {
    auto* view = eng::GameObject::create("ComputerView")->addComponent<ComputerViewCamera>();
    view->computer = ui;
    PauseMenuHandler* pause = BuildPauseMenu();
    eng::Screen::set(1280, 720, 96);
    seconds(2);
    ASSERT_GT(view->Blend(), 0.99f);
    // Without a visible button there would be nothing to stay clear of, and its rectangle would
    // prove nothing.
    ASSERT_TRUE(pause->backButton && pause->backButton->gameObject()->activeInHierarchy());
    const auto* back = pause->backButton->gameObject()->getComponent<eng::ui::RectTransform>();
    // Dividing by the canvas height turns canvas units into the same share of the window that the
    // viewport point uses.
    const float top = back->rect().max.y / back->canvas()->size().y;
    const glm::mat4 m = ui->CanvasRenderer->modelMatrix();
    const glm::vec3 bottomLeft = camera->worldToViewportPoint(glm::vec3(m * glm::vec4(0, 0, 0, 1)));
    EXPECT_GE(bottomLeft.y, top);
    // The upper limit keeps the screen from passing by simply being framed far too high.
    EXPECT_LT(bottomLeft.y, top + 0.05f) << "and no higher than it needs";
}

// The messages the computer's own bar carries read whole, on one line at full size; a
// longer one shrinks rather than losing its end.
TEST_F(ComputerTest, TheComputersMessagesFitItsBar) {
    ASSERT_TRUE(ui->laptopMessageHandler && ui->laptopMessageHandler->testoMessaggio);
    eng::ui::Text* text = ui->laptopMessageHandler->testoMessaggio.get();
    const eng::ui::Rect r = text->gameObject()->getComponent<eng::ui::RectTransform>()->rect();
    for (const char* m : {"Il mercato si e' aggiornato!", "Non possiedi abbastanza soldi!",
                          "Il livello del tuo espositore e' troppo basso, potenzialo!",
                          "Connettiti ad internet per partecipare alla classifica globale",
                          "Errore nella selezione di un'immagine tramite il navigatore di files!"}) {
        SCOPED_TRACE(m);
        text->setText(m);
        // Measured at the bar's own width, so a message that wraps to a second line comes out
        // taller than the bar.
        EXPECT_LE(text->preferredHeight(r.width()), r.height()) << "wraps, and the bar shows one line";
        EXPECT_EQ(text->appliedFontSize(), text->fontSize);
    }
    text->setText("Non riesco a salvare la partita: controlla lo spazio libero e i permessi della cartella "
                  "dei dati. Riproverò al prossimo salvataggio.");
    EXPECT_LT(text->appliedFontSize(), text->fontSize);
    // Shrinking has a floor, so that a long message does not become too small to read.
    EXPECT_GE(text->appliedFontSize(), text->resizeTextMinSize);
}

} // namespace

// A scene that forgets to hand in the dealership's accounts or screens, or the services,
// gets a computer that says so once and runs on the null ones, instead of one that
// quietly does less.
TEST_F(ComputerTest, AMissingServiceIsLoggedOnceAndTheNullOneUsed) {
    std::vector<std::string> errors;
    // The sink holds a reference to the local list, so it must be removed before the test returns.
    // For that reason no ASSERT, which would return early, belongs between here and the call that
    // clears it.
    eng::setLogSink([&](eng::LogLevel level, std::string_view text) {
        if (level == eng::LogLevel::Error) errors.emplace_back(text);
    });
    data().carsInInventory = {Offer(1, 0, 10000)};
    data().savePCbackgroundPath = "/tmp/sfondo.png"; // asked of the services at start
    // Built directly, because Computer() would hand in the services, screens and accounts whose
    // absence is tested here. The player view is still given, so that the pose stays known.
    UIHandler* bare = computer::BuildComputer({5, 1, 0}, pictures);
    bare->playerView = std::make_shared<TestPlayer>(this);
    bare->services = nullptr;
    seconds(1.1);
    bare->rollingBankStatistics = {{"A", ""}};
    bare->StartAnimation("bankIN");
    bare->StartAnimation("bankOUT");
    // The bank is opened a second time so that a message logged on each use, and not just once,
    // would show up as a duplicate.
    bare->StartAnimation("bankIN");
    bare->StartAnimation("inventoryIN");
    bare->StartAnimation("specialIN");
    eng::setLogSink(nullptr);

    EXPECT_EQ(bare->changingValueText->text(), "10.000$") << "the record's inventory";
    EXPECT_FALSE(bare->Screens().RewardWheelShown());
    EXPECT_FALSE(bare->Services().InternetReachable());
    ASSERT_TRUE(bare->pcBackgroudImage->sprite()) << "no one answers: the default background";
    std::vector<std::string> expected;
    for (const char* what : {"services", "dealership accounts", "dealership screens"})
        expected.push_back(std::string("UIHandler: no ") + what +
                           " handed in; the computer runs on the null ones");
    // Both lists are sorted because the order of the messages is not promised. Comparing them
    // whole also catches a repeated message or an unrelated error.
    std::sort(errors.begin(), errors.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(screens->wheelOpened, 0) << "the other computer's screens are its own";
}
