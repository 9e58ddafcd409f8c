// Sections: start-up and labels; buttons; switches; fades.
#include "frontend/panel_main.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/types.h"
#include "panels/notice.h"
#include "frontend/panel_ending.h"
#include "level/skip_panels.h"
#include "panels/panel_tools.h"
#include "panels/screen_fade.h"
#include "state/const.h"
#include "state/game_data.h"
#include "state/game_manager.h"
#include "state/levels.h"
#include "state/localization.h"
#include "state/music_script.h"
#include "state/stored_keys.h"

ENG_REGISTER_COMPONENT(PanelMain, "PanelMain") {
    t.field("titleCN", &PanelMain::titleCN);
    t.field("titleEN", &PanelMain::titleEN);
    t.field("toggleMusic", &PanelMain::toggleMusic);
    t.field("toggleSFX", &PanelMain::toggleSFX);
    t.field("mask", &PanelMain::mask);
    t.field("panelShop", &PanelMain::panelShop);
    t.field("panelEnding", &PanelMain::panelEnding);
    t.field("txtCoin", &PanelMain::txtCoin);
    t.message("OnClick", &PanelMain::OnClick);
    t.message("OnToggle", &PanelMain::OnToggle);
    t.message("initView", &PanelMain::initView);
}

namespace {
GameManager& services() { return GameManager::getInstance(); }
constexpr double kFadeSec = 1.05;  // the menu clears from black in a second
// Each name serves twice in initView(): as the name of the button object and as the language key
// of its label.
const char* const kLabelledButtons[] = {"btnStart", "btnContinue", "btnMore", "btnReview"};
}  // namespace

// ---------------- start-up and labels ----------------

void PanelMain::start() {
    // This build carries no advert mediation package: its start-up hook is the game
    // services' own advert step in init().
    musicScript::ensurePlayer();
    // The services are set up before the switches and the music below use them.
    services().init();
    fadeOut();
    GameData& gd = GameData::getInstance();
    // A switch that is on means muted, so a stored 1 turns it on. Both are set while initedToggle
    // is still false, so a change they report to OnToggle() makes no click.
    if (eng::Toggle* t = toggleMusic.get()) t->setIsOn(gd.isSoundOn == 1);
    if (eng::Toggle* t = toggleSFX.get()) t->setIsOn(gd.isSfxOn == 1);
    initedToggle = true;
    // The menu has its music whatever state the switch was drawn in.
    if (gd.isSoundOn == 0) services().playMusic("bgmusic", false);
    // The language and the coin balance have to be in place before initView(), which writes both
    // to the screen.
    if (Localization* loc = Localization::Instance()) loc->SetLanguage(GameData::GetSystemLaguage() ? 1 : 0);
    gd.coin = eng::prefs().getInt(keys::kCoin, 0);
    initView();
    eng::log::info("main menu: open");
    // Only started here; the routine waits for the fade before it shows the panel.
    if (PanelEnding::due()) startRoutine(showEndingOnceClear());
}

// The menu's fade follows the time scale, which the ending holds at 0: it waits until the
// menu has cleared from black.
eng::Routine PanelMain::showEndingOnceClear() {
    co_await eng::waitSeconds(kFadeSec);
    ModalPanel::show<PanelEnding>(panelEnding.get());
}

void PanelMain::initView() {
    for (const char* name : kLabelledButtons)
        if (eng::Text* label = panel::firstLabelUnder(eng::runtime().find(name, true)))
            label->text = Localization::Get(name);
    // The text under "titlePic" is not shown but picks the picture: "cn" or "en". With any other
    // value both titles are hidden.
    const std::string title = Localization::Get("titlePic");
    if (eng::GameObject* cn = titleCN.get()) cn->setActive(title == "cn");
    if (eng::GameObject* en = titleEN.get()) en->setActive(title == "en");
    if (eng::Text* coins = txtCoin.get()) coins->text = std::to_string(GameData::getInstance().coin);
}

// ---------------- buttons ----------------

void PanelMain::OnClick(eng::GameObject* g) {
    // A null button gives an empty name, which matches no branch: no click sounds and nothing
    // opens, but the advert request at the end is still made.
    const std::string name = g ? g->name() : std::string();
    const bool known = name == "btnStart" || name == "btnContinue" || name == "btnMore" || name == "btnReview" ||
                       name == "btnShop" || name == "btnGC";
    if (known) panel::playSfx("click");
    if (name == "btnStart") {
        fadeIn("LevelMenu");
    } else if (name == "btnContinue") {
        continueGame();
    } else if (name == "btnMore") {
        // If the page cannot be opened, the player gets a notice, so the press does not go
        // unanswered.
        if (!eng::runtime().platform().openURL(Const::MORE_GAMES_PAGE)) {
            eng::log::warn("more games: could not open " + Const::MORE_GAMES_PAGE);
            Notice::post(Localization::Get("noticeMoreGames"));
        }
    } else if (name == "btnReview") {
        if (!services().rate()) Notice::post(Localization::Get("noticeMoreGames"));
    } else if (name == "btnShop") {
        openShop();
    } else if (name == "btnGC") {
        // A device without a leaderboard says so rather than leave the press unanswered.
        if (!services().ShowLeaderboard()) Notice::post(Localization::Get("noticeLeaderboard"));
    }
    // Reached after every press, whichever branch ran. Start and continue have only begun their
    // fade by then, as the scene is loaded once the screen is black.
    panel::askForInterstitial();
}

void PanelMain::continueGame() {
    GameData& gd = GameData::getInstance();
    // Keeps the level within the levels there are: with 18 levels, a levelPassed of 25 loads
    // "level18", and a levelPassed of 0 becomes 1 and loads "level1". cLevel is set before the
    // fade, so it already names the level when the scene starts.
    gd.cLevel = std::min(gd.levelPassed, levels::count());
    if (gd.cLevel <= 0) gd.cLevel = 1;
    fadeIn("level" + std::to_string(gd.cLevel));
}

void PanelMain::openShop() {
    ModalPanel::show<PanelBuyCoin>(panelShop.get());
}

// ---------------- switches ----------------

void PanelMain::OnToggle(eng::GameObject* toggle) {
    eng::Toggle* t = toggle ? toggle->getComponent<eng::Toggle>() : nullptr;
    // Without a Toggle on the object there is no state to read, so nothing is stored or changed.
    if (!t) return;
    GameData& gd = GameData::getInstance();
    const std::string& name = toggle->name();
    if (name == "ToggleMusic") {
        // Silent during start-up, when start() sets the switches itself.
        if (initedToggle) panel::playSfx("click");
        gd.isSoundOn = t->isOn ? 1 : 0;
        // On is mute: the music stops, and switching off starts "bgmusic" again.
        if (t->isOn) services().stopBGMusic();
        else services().playMusic("bgmusic", false);
        eng::prefs().setInt(keys::kSound, gd.isSoundOn);
    } else if (name == "ToggleSfx") {
        gd.isSfxOn = t->isOn ? 1 : 0;
        // Muting stops the effects and makes no click; unmuting clicks, as a sign that effects are
        // back. isSfxOn is changed before that, so the click is asked for under the new state.
        if (t->isOn) services().stopAllSFX();
        else if (initedToggle) panel::playSfx("click");
        eng::prefs().setInt(keys::kSfx, gd.isSfxOn);
    }
}

// ---------------- fades (in game time: they wait while play is frozen) ----------------

void PanelMain::fadeOut() { screenfade::fromBlack(*this, mask.get(), false); }

// Here "in" means that the black comes in: the screen darkens and then `sceneName` is loaded,
// while fadeOut() clears the black at start.
void PanelMain::fadeIn(const std::string& sceneName) { screenfade::toBlackThenLoad(*this, mask.get(), false, sceneName); }
