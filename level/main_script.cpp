// Sections: score and stars; start and the play-time counter; buttons; leaving the level;
// the win and fail sequences; fades.
#include "level/main_script.h"

#include "state/assist.h"
#include "state/user_levels.h"

#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/types.h"
#include "level/game_main.h"
#include "level/hint_panels.h"
#include "level/skip_panels.h"
#include "panels/panel_tools.h"
#include "panels/screen_fade.h"
#include "state/game_data.h"
#include "state/game_manager.h"
#include "state/levels.h"
#include "state/localization.h"
#include "state/stored_keys.h"

ENG_REGISTER_COMPONENT(MainScript, "MainScript") {
    t.field("timeCount", &MainScript::timeCount);
    t.field("txtCoin", &MainScript::txtCoin);
    t.field("txtLevel", &MainScript::txtLevel);
    t.field("panelDisplayTip", &MainScript::panelDisplayTip);
    t.field("panelNoAds", &MainScript::panelNoAds);
    t.field("panelAskTip", &MainScript::panelAskTip);
    t.field("panelAskSkip", &MainScript::panelAskSkip);
    t.field("panelNotEnough", &MainScript::panelNotEnough);
    t.field("panelBuyCoin", &MainScript::panelBuyCoin);
    t.field("panelInstruction", &MainScript::panelInstruction);
    t.field("panelWin", &MainScript::panelWin);
    t.field("panelFail", &MainScript::panelFail);
    t.field("mask", &MainScript::mask);
    t.message("gameWin", &MainScript::gameWin);
    t.message("gameFailed", &MainScript::gameFailed);
    t.message("buttonHandler", &MainScript::buttonHandler);
    t.message("OnClick", &MainScript::OnClick);
    t.message("loadMainScene", &MainScript::loadMainScene);
    t.message("loadLevelScene", &MainScript::loadLevelScene);
    t.message("nextLevel", &MainScript::nextLevel);
    t.message("showNoAds", &MainScript::showNoAds);
    t.message("OnShowCompleted", &MainScript::OnShowCompleted);
}

namespace {
constexpr int kMaxScore = 600;
constexpr int kFailsPerAdvert = 7;
constexpr int kAdvertLevelStep = 4;
constexpr double kEndPanelDelaySec = 1.0;
constexpr double kStarPopSec = 0.3;  // one star's pop, and the gap before the next

GameManager& services() { return GameManager::getInstance(); }

// Every advert hook of the level goes through here, so the log tells when one was reached.
using panel::askForInterstitial;
}  // namespace

// ---------------- score and stars ----------------

LevelResult levelResult(int seconds, int parSeconds) {
    LevelResult r;
    r.score = seconds > kMaxScore ? 0 : kMaxScore - seconds;
    if (seconds <= parSeconds) r.stars = 3;
    else if (seconds <= parSeconds + 3) r.stars = 2;
    else if (seconds <= parSeconds + 5) r.stars = 1;
    else r.stars = 0;
    return r;
}

int secondsForStars(int stars, int parSeconds) {
    if (stars >= 3) return parSeconds;
    if (stars == 2) return parSeconds + 3;
    return parSeconds + 5;
}

namespace {
void replaceAll(std::string& s, const std::string& what, const std::string& with) {
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) s.replace(at, what.size(), with);
}
}  // namespace

std::string starsLine(int seconds, int parSeconds) {
    const int stars = levelResult(seconds, parSeconds).stars;
    std::string line = Localization::Get("starsLine" + std::to_string(stars));
    replaceAll(line, "{0}", std::to_string(seconds));
    if (stars < 3) replaceAll(line, "{1}", std::to_string(secondsForStars(stars + 1, parSeconds)));
    return line;
}

// ---------------- start and the play-time counter ----------------

void MainScript::start() {
    GameData& gd = GameData::getInstance();
    if (Localization* loc = Localization::Instance()) loc->SetLanguage(GameData::GetSystemLaguage() ? 1 : 0);
    gd.main = this;
    gd.resetData();
    eng::Time::setTimeScale(1);
    gameContainer = eng::runtime().find("gameContainer", true);
    gd.coin = eng::prefs().getInt(keys::kCoin, 0);
    GameData::lastWindow = "game";
    clevel = levels::current();
    gd.cLevel = clevel;
    if (txtLevel) txtLevel->text = Localization::Get("levelname" + std::to_string(clevel));
    if (userlevels::session().active) startUserLevel();
    if (assist::show().requested && assist::show().level == clevel) startSolutionShow();
    fadeOut();
    showCoins();
    if (gd.cLevel >= levels::count())
        if (eng::GameObject* skip = eng::runtime().find("btnSkip", true)) skip->setActive(false);
    startRoutine(waitAsecond());
}

eng::Routine MainScript::waitAsecond() {
    for (;;) {
        co_await eng::waitSeconds(1);
        ++timeCount;
    }
}

void MainScript::showCoins() {
    if (txtCoin) txtCoin->text = std::to_string(GameData::getInstance().coin);
}

// ---------------- buttons ----------------

void MainScript::buttonHandler(eng::GameObject* g) {
    if (!g || userLevelButton(g->name())) return;
    const int level = levels::current();
    GameData& gd = GameData::getInstance();
    const std::string& name = g->name();
    if (topBarIdle(name)) return;
    const bool ended = gd.isWin || gd.isFail;

    if (name == "btnTip") {
        if (ended || gd.isLock()) return;
        if (level == 1) {
            // The first level's hint is free and silent.
            if (PanelDisplayTip* display = panelDisplayTip.get()) ModalPanel::show<PanelDisplayTip>(display->gameObject());
        } else {
            ModalPanel::show<PanelAskTip>(panelAskTip.get());
            panel::playSfx("click");
        }
    } else if (name == "btnSkip") {
        if (ended) return;
        panel::playSfx("click");
        if (!gd.isLock()) ModalPanel::show<PanelAskSkip>(panelAskSkip.get());
    } else if (name == "btnSkipMenu") {
        if (ended) return;
        panel::playSfx("click");
        openSkipQuestion();
    } else if (name == "btnMoneyBuy") {
        if (ended) return;
        gd.lockGame(true, true);
        panel::playSfx("click");
        openSkipQuestion();
        if (PanelDisplayTip* display = panelDisplayTip.get()) display->showMe();
    } else if (name == "btnNotEnoughCoin") {
        if (ended) return;
        gd.lockGame(true, true);
        panel::playSfx("click");
    } else if (name == "btnPause") {
        eng::Time::setTimeScale(0);
    } else if (name == "btnPauseClose") {
        eng::Time::setTimeScale(1);
    } else if (name == "btnAction") {
        if (GameMain* maing = gd.maing.get()) maing->gameObject()->broadcastMessage("action");
    } else if (name == "btnMain") {
        services().stopAllSFX();
        panel::playSfx("click");
    } else if (name == "btnLevel") {
        stepOutOfPlay(true);
    } else if (name == "btnTitle") {
        stepOutOfPlay(false);
    } else if (name == "btnRestart" || name == "btnRetry" || name == "btnRewind") {
        services().stopAllSFX();
        restartAtOnce();
        panel::playSfx("click");
        askForInterstitial();
    } else if (name == "btnContinue") {
        // The level after this one, as a player expects (the main menu after the last).
        eng::runtime().loadScene(nextLevelScene());
        panel::playSfx("click");
        askForInterstitial();
    }
}

void MainScript::openSkipQuestion() {
    // The panel object is shown as well: a question that froze play while hidden would
    // leave the player with a level that no longer moves and nothing to press.
    ModalPanel::show<PanelAskSkip>(eng::runtime().find("PanelAskSkip", true));
}

void MainScript::OnClick(eng::GameObject* g) {
    if (!g || userLevelButton(g->name())) return;
    const std::string& name = g->name();
    if (topBarIdle(name)) return;
    if (name == "btnBuyCoin") {
        panel::playSfx("click");
        ModalPanel::show<PanelBuyCoin>(panelBuyCoin.get());
    } else if (name == "btnLevel") {
        stepOutOfPlay(true);
        fadeIn("LevelMenu");
    } else if (name == "btnTitle") {
        stepOutOfPlay(false);
        fadeIn("MainMenu");
    } else if (name == "btnRetry") {
        panel::playSfx("click");
        fadeIn(eng::runtime().activeSceneName());
    } else if (name == "btnNext") {
        panel::playSfx("click");
        fadeIn(nextLevelScene());
        askForInterstitial();
    }
}

// The level and title buttons: the click, the level's effects cut (for level select), and
// the game marked as left.
void MainScript::stepOutOfPlay(bool stopEffects) {
    if (stopEffects) services().stopAllSFX();
    panel::playSfx("click");
    GameData::isInGame = false;
}

// ---------------- leaving the level ----------------

void MainScript::loadMainScene() {
    panel::playSfx("click");
    eng::runtime().loadScene("MainMenu");
    askForInterstitial();
}

void MainScript::loadLevelScene() {
    services().stopAllSFX();
    panel::playSfx("click");
    eng::runtime().loadScene("LevelMenu");
}

void MainScript::nextLevel() { fadeIn(nextLevelScene()); }

bool MainScript::hasNextLevel() const {
    return clevel >= 1 && clevel < levels::count() && eng::runtime().buildIndexOf(levels::sceneName(clevel + 1)) >= 0;
}

std::string MainScript::nextLevelScene() const { return hasNextLevel() ? levels::sceneName(clevel + 1) : std::string("MainMenu"); }

void MainScript::showNoAds() {
    if (PanelNoAds* p = panelNoAds.get()) p->gameObject()->setActive(true);
}

void MainScript::restartAtOnce() { eng::runtime().loadScene(eng::runtime().activeSceneName()); }

// ---------------- the win and fail sequences ----------------

void MainScript::gameWin(bool /*directWin*/) {
    GameData& gd = GameData::getInstance();
    if (gd.isFail) return;
    gd.lockGame(true, false);
    panel::playSfx("applaud");
    startRoutine(winRoutine());
}

eng::Routine MainScript::winRoutine() {
    co_await eng::waitSeconds(kEndPanelDelaySec);
    GameData& gd = GameData::getInstance();
    eng::GameObject* p = panel::findDeep(panelWin.get(), "panel");
    // The last level offers no next level.
    const char* hidden = gd.cLevel < levels::count() ? "btnTitle" : "btnNext";
    if (eng::GameObject* b = panel::findDeep(p, hidden)) b->setActive(false);
    gd.isWin = true;
    const bool userLevel = userlevels::session().active;
    if (assist::show().active) {  // a shown solution counts for nothing and shows no panel
        eng::log::info("show me: the solution wins level " + std::to_string(gd.cLevel) + "; nothing is stored");
        co_return;
    }
    const int level = levels::current();
    if (!userLevel && level >= kAdvertLevelStep && level % kAdvertLevelStep == 0) askForInterstitial();
    showEndPanel(panelWin.get());
    const int par = userLevel ? kUserLevelParSec : gd.getLevelBestScore();
    const LevelResult result = levelResult(timeCount, par);
    fillWinTexts(p, result.score, timeCount, par);
    showStars(p, result.stars);
    if (userLevel) eng::log::info("user level \"" + userlevels::session().title + "\" won in " + std::to_string(timeCount) + " s");
    else storeProgress(result.score, result.stars);
    startRoutine(revealStars(eng::Ref<eng::GameObject>(p), result.stars));
}

// The earned stars pop in one by one, each with its chime, once the panel has slid in (the
// end of the slide cuts the applause, and would cut a chime too). Real time: the panel's slide is.
eng::Routine MainScript::revealStars(eng::Ref<eng::GameObject> winPanel, int stars) {
    std::vector<std::pair<eng::Ref<eng::GameObject>, eng::Vec2>> earned;  // each star and its full size
    for (int k = 1; k <= stars && k <= 3; ++k)
        if (eng::GameObject* star = panel::findDeep(winPanel.get(), "star" + std::to_string(k))) {
            earned.emplace_back(eng::Ref<eng::GameObject>(star), star->transform().localScale());
            star->transform().setLocalScale({0, 0});
        }
    co_await eng::waitRealSeconds(panel::kSlideSec);
    for (const auto& [star, size] : earned) {
        if (!star) co_return;
        panel::playSfx("star");
        eng::tween::scale(star.get(), size, kStarPopSec).ease(eng::Ease::OutBack).ignoreTimeScale();
        co_await eng::waitRealSeconds(kStarPopSec);
    }
}

void MainScript::fillWinTexts(eng::GameObject* p, int score, int seconds, int parSeconds) {
    panel::setLabel(p, "wintitle", "wintitle");
    panel::setInnerLabel(p, "btnNext", "btnNext");
    panel::setInnerLabel(p, "btnTitle", "btnTitle");
    if (eng::GameObject* g = panel::findDeep(p, "levelscore"))
        if (auto* text = g->getComponent<eng::Text>())
            text->text = Localization::Get("levelscore") + " " + std::to_string(score);
    if (eng::GameObject* g = panel::findDeep(p, "leveltime"))
        if (auto* text = g->getComponent<eng::Text>()) text->text = starsLine(seconds, parSeconds);
}

void MainScript::showStars(eng::GameObject* p, int stars) {
    for (int k = 1; k <= 3; ++k)
        if (eng::GameObject* star = panel::findDeep(p, "star" + std::to_string(k)))
            if (auto* image = star->getComponent<eng::Image>()) image->setEnabled(k <= stars);
}

void MainScript::storeProgress(int score, int stars) {
    GameData& gd = GameData::getInstance();
    eng::Settings& prefs = eng::prefs();
    // A win's keys reach the disk together or not at all: never a level opened without its score.
    eng::SettingsBatch win(prefs);
    levels::openLevel(gd.cLevel + 1);
    // The last level won: the main menu shows the ending (once).
    if (gd.cLevel >= levels::count() && prefs.getInt(keys::kGameFinished, 0) == 0) prefs.setInt(keys::kGameFinished, 1);
    if (prefs.getInt(keys::levelScore(gd.cLevel), 0) >= score) return;  // stars go only with a new best
    prefs.setInt(keys::levelScore(gd.cLevel), score);
    eng::log::info(std::to_string(score) + "tallscore " + std::to_string(gd.cLevel));
    if (!gd.lvStar.empty()) {
        if (gd.cLevel >= 0 && gd.cLevel < static_cast<int>(gd.lvStar.size())) gd.lvStar[static_cast<std::size_t>(gd.cLevel)] = stars;
        // Summed as the game services sum it when they load: stored scores out of range must not overflow.
        long long total = 0;
        for (int n = 1; n <= levels::count(); ++n) total += prefs.getInt(keys::levelScore(n), 0);
        gd.bestScore = static_cast<int>(total);
        services().submitGameCenter();
    }
    if (prefs.getInt(keys::levelStar(gd.cLevel), 0) < stars) prefs.setInt(keys::levelStar(gd.cLevel), stars);
}

void MainScript::gameFailed() {
    GameData& gd = GameData::getInstance();
    if (gd.isWin || gd.isFail) return;
    gd.lockGame(true, false);
    panel::playSfx("gamelose");
    gd.isFail = true;
    if (assist::show().active) return;  // the show ends itself and starts the level again
    if (userlevels::session().active) eng::log::info("user level \"" + userlevels::session().title + "\" lost");
    else if (++nFail == kFailsPerAdvert) {
        askForInterstitial();
        nFail = 0;
    }
    startRoutine(failRoutine());
}

eng::Routine MainScript::failRoutine() {
    co_await eng::waitSeconds(kEndPanelDelaySec);
    showEndPanel(panelFail.get());
    eng::GameObject* p = panel::findDeep(panelFail.get(), "panel");
    panel::setLabel(p, "failTitle", "failtitle");
    panel::setInnerLabel(p, "btnTitle", "btnTitle");
    panel::setInnerLabel(p, "btnRetry", "btnRetry");
}

void MainScript::showEndPanel(eng::GameObject* endPanel) {
    if (!panel::activate(endPanel)) return;
    idleTopBar();
    panel::slideTo(panel::findDeep(endPanel, "panel"), panel::kShownY, panel::kSlideSec,
                   panel::whileAlive(this, &MainScript::OnShowCompleted));
}

void MainScript::OnShowCompleted() { services().stopAllSFX(); }

// While the win or fail panel shows, nothing may open over it: the top bar's buttons are
// dimmed and refuse presses.
void MainScript::idleTopBar() {
    endPanelShown_ = true;
    if (eng::GameObject* bar = panel::findDeep(gameObject(), "topBar"))
        for (eng::Button* b : bar->getComponentsInChildren<eng::Button>()) b->interactable = false;
}

bool MainScript::topBarIdle(const std::string& buttonName) const {
    if (!endPanelShown_) return false;
    static const char* const kTopBar[] = {"btnTip", "btnSkip", "btnRestart", "btnLevel", "btnPause", "btnBuyCoin"};
    for (const char* n : kTopBar)
        if (buttonName == n) return true;
    return false;
}

// ---------------- a level a player made ----------------

// No level number, no hint or skip to buy and no coin shop: nothing it does is stored.
void MainScript::startUserLevel() {
    if (txtLevel) txtLevel->text = userlevels::session().title;
    for (const char* name : {"btnTip", "btnSkip", "btnBuyCoin"})
        if (eng::GameObject* b = panel::findDeep(gameObject(), name)) b->setActive(false);
}

// The hint's "show me": the level's own solution plays over it (a component of the level's
// objects, found by name: it draws with the ghost hand), and the top bar says so.
void MainScript::startSolutionShow() {
    eng::GameObject* hand = eng::runtime().createObject("GhostHand");
    if (!hand->addComponent("SolutionShow")) {
        eng::log::error("show me: no SolutionShow component in this build");
        eng::destroy(hand);
        assist::show() = {};
        return;
    }
    if (txtLevel) txtLevel->text = Localization::Get("showMeBanner");
    for (const char* name : {"btnTip", "btnSkip", "btnBuyCoin", "btnRestart"})
        if (eng::GameObject* b = panel::findDeep(gameObject(), name)) b->setActive(false);
}

// Retry and the buttons that leave the level go where the editor or the "My levels" screen
// says. True when the press was such a button of a player's level.
bool MainScript::userLevelButton(const std::string& name) {
    userlevels::Session& session = userlevels::session();
    if (!session.active) return false;
    const bool retry = name == "btnRestart" || name == "btnRetry" || name == "btnRewind";
    const bool leave = name == "btnNext" || name == "btnContinue" || name == "btnLevel" || name == "btnTitle";
    if (!retry && !leave) return false;
    if (topBarIdle(name)) return true;
    panel::playSfx("click");
    services().stopAllSFX();
    if (auto act = retry ? session.retry : session.leave) act();
    return true;
}

// ---------------- fades ----------------

// The level's fades run on real time, so they go on while a panel holds play.
void MainScript::fadeOut() { screenfade::fromBlack(*this, mask.get(), true); }

void MainScript::fadeIn(const std::string& sceneName) { screenfade::toBlackThenLoad(*this, mask.get(), true, sceneName); }
