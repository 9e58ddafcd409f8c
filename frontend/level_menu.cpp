// Sections: start-up and the grid; level clicks and the rewarded unlock; the other
// controls; fades; paging.
#include "frontend/level_menu.h"

#include "state/assist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/types.h"
#include "panels/notice.h"
#include "panels/panel_confirm.h"
#include "panels/panel_tools.h"
#include "panels/screen_fade.h"
#include "publisher/zr_ad_manager.h"
#include "state/game_data.h"
#include "state/game_manager.h"
#include "state/levels.h"
#include "state/localization.h"
#include "state/music_script.h"
#include "state/stored_keys.h"

// Runs the level selection screen. start() refreshes the game data, then initView clones a
// template page and a template button into a horizontal strip of pages with one button for each
// level and one dot for each page. A click on an open level fades into its scene; a click on a
// locked one leads through a question and a rewarded video to rewardUnlock, which opens the level.
// Paging by arrow, dot or swipe shares `page`, the zero-based page index, and `canmove`, which is
// cleared when a slide begins and set again by dotclicked when it ends.
ENG_REGISTER_COMPONENT(LevelMenu, "LevelMenu") {
    t.copiedField("levelButton", &LevelMenu::levelButton);
    t.copiedField("dot", &LevelMenu::dot);
    t.field("perpage", &LevelMenu::perpage);
    t.field("mask", &LevelMenu::mask);
    t.field("canmove", &LevelMenu::canmove);
    t.field("btnLeft", &LevelMenu::btnLeft);
    t.field("btnRight", &LevelMenu::btnRight);
    t.message("continueLevel", &LevelMenu::continueLevel);
    t.message("backMain", &LevelMenu::backMain);
    t.message("ADlevel", &LevelMenu::ADlevel);
    t.message("loadGameScene", &LevelMenu::loadGameScene);
    t.message("loadMainScene", &LevelMenu::loadMainScene);
    t.message("GoRight", &LevelMenu::GoRight);
    t.message("GoLeft", &LevelMenu::GoLeft);
    t.message("clickDot", &LevelMenu::clickDot);
}

namespace {

constexpr float kDimDotAlpha = 0.5f;
// In degrees; wobbleLock tilts by a third of this when the calm option is on.
constexpr float kLockWobbleDegrees = 14;
constexpr double kLockWobbleSec = 0.35;
constexpr double kLockBreakSec = 0.45;


// Switches only the Image component, so the object itself stays active. A null object or one
// without an image is passed over, which lets callers hand in a findDeep result unchecked.
void setImageEnabled(eng::GameObject* g, bool on) {
    if (auto* image = g ? g->getComponent<eng::Image>() : nullptr) image->setEnabled(on);
}

}  // namespace

// ---------------- start-up and the grid ----------------

void LevelMenu::start() {
    musicScript::ensurePlayer();
    GameManager& services = GameManager::getInstance();
    services.init();
    GameData& gd = GameData::getInstance();
    // The data and the language must be settled before initView, which reads levelPassed, lvStar
    // and bestScore and writes the localized texts once, as it builds the buttons.
    gd.resetData();
    if (Localization* loc = Localization::Instance()) loc->SetLanguage(GameData::GetSystemLaguage() ? 1 : 0);
    if (gd.isSoundOn == 0) services.playMusic("bgmusic", false);
    initView();
    mainContainer = eng::runtime().find("mainContainer", true);
    // Filled after initView so that pages cloned into the strip are counted too.
    // currentPageScreenX looks pages up here by `page`, so the order of the children has to match
    // the order of the pages.
    groups.clear();
    if (eng::GameObject* strip = mainContainer.get())
        for (auto& child : strip->children()) groups.emplace_back(child.get());
    // Clamped because the first level is open even when levelPassed is 0, and levelPassed may lie
    // past the last level.
    eng::log::info("level select: open, " + std::to_string(std::clamp(gd.levelPassed, 1, levels::count())) + " of " +
                   std::to_string(levels::count()) + " levels to play");
}

void LevelMenu::initView() {
    eng::Runtime& rt = eng::runtime();
    GameData& gd = GameData::getInstance();
    eng::GameObject* bg = panel::findDeep(gameObject(), "bg");
    auto* bgRect = bg ? bg->getComponent<eng::RectTransform>() : nullptr;
    // The width of the background is the distance between neighbouring pages; without a background
    // the reference width is used.
    const float W = bgRect ? bgRect->rectSize().x : eng::kReferenceWidth;

    // This is the index of the last page, not the number of pages. With 24 levels and 10 to a page
    // it is 23 / 10 = 2, for pages 0, 1 and 2; exactly 20 levels give 19 / 10 = 1. A perpage of 0
    // puts every level on a single page.
    pages = perpage > 0 ? (levels::count() - 1) / perpage : 0;
    pageDots.clear();
    if (eng::GameObject* d = dot.get()) {
        for (int i = 0; i <= pages; ++i) {
            eng::GameObject* clone = rt.instantiate(*d, d->transform().parent());
            if (!clone) break;  // refused, with a line
            clone->setActive(true);
            // clickDot reads the page index back from this name, so the four-character prefix and
            // the number must keep this form.
            clone->setName("dot_" + std::to_string(i));
            pageDots.emplace_back(clone);
        }
    }
    setpageDot();
    // Called ahead of the template check below, so the black mask is also lifted when no level
    // buttons can be built.
    fadeOut();

    gContainer.clear();
    eng::GameObject* button = levelButton.get();
    eng::GameObject* firstPage = button ? button->parent() : nullptr;
    if (!firstPage) {
        eng::log::error("LevelMenu: the level-button template is missing or sits in no page");
        return;
    }
    // The page that holds the template serves as page 0. It is cloned before any level button is
    // added to it; otherwise each further page would start with copies of those buttons.
    gContainer.emplace_back(firstPage);
    button->transform().setLocalScale({1, 1});
    const float pageY = firstPage->transform().localPosition().y;
    // t is the zero-based index of the first level on page c. With 24 levels and 10 to a page, t
    // takes 10 and 20, which adds pages at W and 2 * W beside the first.
    for (int t = perpage, c = 1; perpage > 0 && t < levels::count(); t += perpage, ++c) {
        eng::GameObject* clone = rt.instantiate(*firstPage, firstPage->transform().parent());
        if (!clone) break;  // refused, with a line
        clone->transform().setLocalPosition({W * static_cast<float>(c), pageY});
        gContainer.emplace_back(clone);
    }

    for (int j = 0; j < levels::count(); ++j) {
        const std::size_t pageIndex = perpage > 0 ? static_cast<std::size_t>(j / perpage) : 0;
        // If a page clone was refused, the levels meant for the missing pages go onto the last
        // page there is.
        eng::GameObject* into = gContainer[std::min(pageIndex, gContainer.size() - 1)].get();
        eng::GameObject* b = rt.instantiate(*button, &into->transform());
        if (!b) break;  // refused, with a line
        b->transform().setLocalPosition({0, 0});
        b->transform().setLocalRotation(0);
        b->setActive(true);
        b->transform().setLocalScale({1, 1});
        showButton(b, j + 1);
        // j is zero-based, so level j + 1 is open when it is at most levelPassed: with levelPassed
        // 3, levels 1 to 3 are open and 4 is the next locked one. Level 1 is open whatever is
        // stored.
        const bool open = j == 0 || j < gd.levelPassed;
        // clickLevel passes this name to fadeIn as the scene to load, and levelOfButton falls back
        // on it when the label holds no usable number.
        b->setName(levels::sceneName(j + 1));
        bindClick(b, open);
        if (open) setImageEnabled(panel::findDeep(b, "lock"), false);
    }

    if (eng::GameObject* scores = rt.find("txtScores", true))
        if (auto* text = scores->getComponent<eng::Text>())
            text->text = Localization::Get("levelScore") + " " + std::to_string(gd.bestScore);
    if (eng::Text* label = panel::firstLabelUnder(rt.find("confirm", true))) label->text = Localization::Get("btnContinue");
}

// `level` counts from 1. The number written to the label is also what levelOfButton reads back on
// a click, so it has to remain a plain number.
void LevelMenu::showButton(eng::GameObject* button, int level) {
    if (eng::Text* label = panel::firstLabelUnder(button)) {
        label->text = std::to_string(level);
        label->setEnabled(true);
    }
    // A level passed over (skipped with coins or left behind by a video) has no score of its
    // own while a later level is open: it says so instead of showing empty stars.
    if (levelSkipped(level)) {
        if (eng::GameObject* row = panel::findDeep(button, "stars")) row->setActive(false);
        if (eng::GameObject* mark = panel::findDeep(button, "skipped")) {
            mark->setActive(true);
            if (eng::Text* label = panel::firstLabelUnder(mark)) label->text = Localization::Get("levelSkipped");
        }
        return;
    }
    const std::vector<int>& stars = GameData::getInstance().lvStar;
    // lvStar is indexed by level number, not by level - 1. A level beyond the end of the list
    // keeps its stars as the template has them.
    if (level < static_cast<int>(stars.size())) {
        const int s = stars[static_cast<std::size_t>(level)];
        // Only earned stars are touched: 2 enables star1 and star2 and leaves star3 as in the
        // template. A count above 3 is treated as 3.
        for (int k = 1; k <= s && k <= 3; ++k) setImageEnabled(panel::findDeep(button, "star" + std::to_string(k)), true);
    }
}

bool LevelMenu::levelSkipped(int level) {
    // Strictly below levelPassed, since the newest open level may simply not have been played yet.
    // With levelPassed 5, level 4 without score or stars counts as skipped, while level 5 does
    // not.
    return level < GameData::getInstance().levelPassed && eng::prefs().getInt(keys::levelScore(level), 0) <= 0 &&
           eng::prefs().getInt(keys::levelStar(level), 0) <= 0;
}

// Despite its name, `islock` is true for a level that may be entered; false makes the click lead
// to the question about the locked level. The listener is added to those already there, so
// rebinding a button means removing the old ones first.
void LevelMenu::bindClick(eng::GameObject* button, bool islock) {
    auto* b = button->getComponent<eng::Button>();
    if (!b) return;
    // The listener keeps Refs and tests both before use, because the menu or the button may be
    // gone by the time it runs.
    eng::Ref<LevelMenu> self(this);
    eng::Ref<eng::GameObject> target(button);
    b->onClick.push_back([self, target, islock](eng::GameObject&) {
        if (self && target) self->clickLevel(target.get(), islock);
    });
}

int LevelMenu::levelOfButton(eng::GameObject* button) const {
    if (eng::Text* label = panel::firstLabelUnder(button)) {
        const char* text = label->text.c_str();
        char* end = nullptr;
        // Parsing stops at the first character that is no digit. A label without a leading number,
        // or with one outside 1 to levels::count(), is ignored and the object's name decides.
        const long n = std::strtol(text, &end, 10);
        if (end != text && n > 0 && n <= levels::count()) return static_cast<int>(n);
    }
    return levels::numberOf(button->name());
}

// ---------------- level clicks and the rewarded unlock ----------------

void LevelMenu::clickLevel(eng::GameObject* tbtn, bool islock) {
    // isMoving stays set from the first drag step to the end of the frame in which the swipe is
    // released, so letting go over a button does not open its level.
    if (!isMoving && tbtn) {
        // Stored as one less than the level number; ADlevel adds the 1 again.
        GameData::getInstance().cLevel = levelOfButton(tbtn) - 1;
        panel::playSfx("click");
        if (islock) fadeIn(tbtn->name());
        else askAboutLockedLevel(tbtn);
    }
    // Reached on every click, including one ignored because of a drag.
    panel::askForInterstitial();
}

// The lower bound of 1 matches level 1 being open at once: levelPassed 0 and 1 both give 2, and 3
// gives 4. When every level is open the result lies past the last one and matches no button.
int LevelMenu::nextLockedLevel() { return std::max(GameData::getInstance().levelPassed, 1) + 1; }

namespace {
// The text of `key` with "{0}" and "{1}" filled in.
std::string textWith(const std::string& key, int first, int second = 0) {
    std::string text = Localization::Get(key);
    // Each mark is replaced until none is left. The digits put in cannot form a new mark, so the
    // search ends; the 3 is the length of either mark.
    for (auto [mark, value] : {std::pair<const char*, int>{"{0}", first}, {"{1}", second}})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.replace(at, 3, std::to_string(value));
    return text;
}
}  // namespace

// A stored unlock opens every level up to it, so a video is offered for the next locked
// level only, after a question that says what it gives; a level further on says which win
// opens it.
void LevelMenu::askAboutLockedLevel(eng::GameObject* button) {
    wobbleLock(button);
    const int level = levelOfButton(button);
    // With levelPassed 3, a click on level 4 goes on to the video question, while level 6 only
    // posts the notice, filled with 5 and 6.
    if (level != nextLockedLevel()) {
        Notice::post(textWith("lockedBy", level - 1, level));
        return;
    }
    eng::Ref<LevelMenu> self(this);
    eng::Ref<eng::GameObject> target(button);
    PanelConfirm::ask(textWith("askVideoTitle", level), textWith("askVideo", level), [self, target] {
        if (self && target) self->startRewardedUnlock(target.get());
    });
}

void LevelMenu::startRewardedUnlock(eng::GameObject* button) {
    eng::Ref<LevelMenu> self(this);
    eng::Ref<eng::GameObject> target(button);
    // The level is unlocked only from this callback; the returned value merely decides whether the
    // PanelNoAds object is shown.
    const bool asked = ZRADManager::ShowVideo([self, target] {
        if (self && target) self->rewardUnlock(target.get());
    });
    // Without a video the player is told so, as in the coin shop.
    if (!asked) {
        if (eng::GameObject* notice = eng::runtime().find("PanelNoAds", true)) notice->setActive(true);
    }
}

void LevelMenu::rewardUnlock(eng::GameObject* button) {
    eng::log::info("激励启动");
    // bindClick appends, so the locked listener has to go first, or each later click would also
    // ask for a video again.
    if (auto* b = button->getComponent<eng::Button>()) b->removeAllListeners();
    bindClick(button, true);
    breakLock(button);
    // A level paid for with a video stays open: it is stored as the player would expect.
    GameData::getInstance().cLevel = levelOfButton(button) - 1;
    ADlevel();
}

// The opening is shown: the lock bursts off the button with a clack and a chime.
void LevelMenu::breakLock(eng::GameObject* button) {
    panel::playSfx("unlock");
    eng::GameObject* lock = panel::findDeep(button, "lock");
    if (!lock) return;
    // The wobble from the click may still be running and would work against the turn below;
    // stopping it can leave the lock tilted, hence the reset to 0.
    eng::tween::stopAll(lock);
    lock->transform().setLocalRotation(0);
    eng::Ref<eng::GameObject> gone(lock);
    eng::tween::scale(lock, {1.7f, 1.7f}, kLockBreakSec).ease(eng::Ease::OutBack).ignoreTimeScale();
    eng::tween::rotateLocal(lock, -25, kLockBreakSec).ignoreTimeScale();
    // The three tweens run side by side for the same time, and the fade alone does the tidying at
    // its end: the image is disabled, then scale and rotation return to normal.
    eng::tween::fade(lock, 0, kLockBreakSec).ignoreTimeScale().onComplete([gone] {
        if (!gone) return;
        if (auto* image = gone->getComponent<eng::Image>()) image->setEnabled(false);
        gone->transform().setLocalScale({1, 1});
        gone->transform().setLocalRotation(0);
    });
}

void LevelMenu::wobbleLock(eng::GameObject* button) {
    eng::GameObject* lock = panel::findDeep(button, "lock");
    if (!lock) return;
    // Clicks can come faster than the wobble ends, so an earlier one is stopped and its tilt
    // undone; each wobble thus starts upright.
    eng::tween::stopAll(lock);
    lock->transform().setLocalRotation(0);
    // A calm screen does not shake: the lock tilts once, gently.
    const bool calm = assist::on(assist::Option::Calm);
    // Calm gives 14 / 3, about 4.7 degrees, in one loop; otherwise it is the full 14 degrees in
    // two.
    eng::tween::rotateLocal(lock, calm ? kLockWobbleDegrees / 3 : kLockWobbleDegrees, kLockWobbleSec)
        .ease(eng::Ease::Flash).ignoreTimeScale().loops(calm ? 1 : 2);
}

// ---------------- the other controls ----------------

void LevelMenu::ADlevel() {
    GameData& gd = GameData::getInstance();
    eng::log::info(std::to_string(gd.cLevel));
    // For level 7, cLevel is 6 and 7 is both tested and opened. Callers must set cLevel
    // beforehand, as rewardUnlock does; when canOpen refuses, nothing happens.
    if (!levels::canOpen(gd.cLevel + 1)) return;
    eng::log::info("654654654654654");
    levels::openLevel(gd.cLevel + 1);
}

void LevelMenu::continueLevel() {
    GameData& gd = GameData::getInstance();
    // Continues at the highest open level, held within the levels that exist: with 30 levels, a
    // levelPassed of 31 gives 30, and the next line turns 0 into 1.
    gd.cLevel = std::min(gd.levelPassed, levels::count());
    if (gd.cLevel <= 0) gd.cLevel = 1;
    fadeIn(levels::sceneName(gd.cLevel));
    panel::playSfx("click");
    panel::askForInterstitial();
}

void LevelMenu::backMain() {
    panel::playSfx("click");
    fadeIn("MainMenu");
    panel::askForInterstitial();
}

// Switches scene at once, unlike continueLevel and backMain, which fade to black first.
void LevelMenu::loadGameScene() {
    eng::runtime().loadScene("Game");
    panel::askForInterstitial();
}

void LevelMenu::loadMainScene() { eng::runtime().loadScene("MainMenu"); }

// ---------------- fades (they ignore the time scale) ----------------

void LevelMenu::fadeOut() { screenfade::fromBlack(*this, mask.get(), true); }

// It is the black mask that fades in here: the menu is covered first and `sceneName` is loaded
// afterwards. fadeOut is the opposite and uncovers the menu.
void LevelMenu::fadeIn(const std::string& sceneName) {
    screenfade::toBlackThenLoad(*this, mask.get(), true, sceneName, [] { eng::log::info("1111"); });
}

// ---------------- paging ----------------

float LevelMenu::currentPageScreenX() const {
    // Without a valid page the result is 0, which swipePage takes for a page dragged far to the
    // left.
    if (page < 0 || page >= static_cast<int>(groups.size()) || !groups[static_cast<std::size_t>(page)]) return 0;
    const eng::RectTransform::Rect r = eng::uiRectOf(*groups[static_cast<std::size_t>(page)]);
    return r.x + r.w / 2;
}

void LevelMenu::move(float dis) {
    // During a slide the drag is refused and isMoving stays as it was. Otherwise the pages
    // themselves are shifted and not the strip, which tweenToPage makes up for when it works out
    // its target.
    if (!canmove) return;
    if (eng::GameObject* strip = mainContainer.get())
        for (auto& child : strip->children()) {
            eng::Transform& t = child->transform();
            t.setLocalPosition(t.localPosition() + t.right() * dis);
        }
    isMoving = true;
}

void LevelMenu::swipePage(float force) {
    if (groups.empty()) return;
    const float x = currentPageScreenX();
    const int S = static_cast<int>(eng::kReferenceWidth);
    enum class Go { Right, Left, Back } go;
    // Only the size of `force` matters; the direction comes from where the page's centre lies. On
    // a width of 1280, a weak swipe turns the page when the centre is left of 320 or right of
    // 1280. A stronger one needs only a side of the middle: 600 goes right, 700 goes left, and
    // exactly 640 goes back.
    if (std::fabs(force) < 1) go = x < S / 4 ? Go::Right : (x > S ? Go::Left : Go::Back);
    else go = x < S / 2 ? Go::Right : (x > S / 2 ? Go::Left : Go::Back);
    // A swipe beyond the first or last page falls through to returnPage, so the dragged strip
    // slides back into place.
    if (go == Go::Right && page >= 0 && page < pages) GoRight();
    else if (go == Go::Left && page >= 1 && page <= pages) GoLeft();
    else returnPage();
    // At most one reset is pending; a second swipe in the same frame replaces the first one's.
    if (swipedRoutine_) stopRoutine(swipedRoutine_);
    swipedRoutine_ = startRoutine(swiped());
}

eng::Routine LevelMenu::swiped() {
    // Waiting for the end of the frame keeps isMoving true for a click raised by the same release.
    // The handle is cleared last so that swipePage does not stop a routine that has already
    // finished.
    co_await eng::endOfFrame();
    isMoving = false;
    swipedRoutine_ = 0;
}

void LevelMenu::GoRight() {
    if (!canmove || page >= pages) return;
    ++page;
    // Must come before tweenToPage, which calls dotclicked directly when there is nothing to
    // slide; set afterwards, canmove would stay false and block paging.
    canmove = false;
    tweenToPage();
    panel::playSfx("push");
}

void LevelMenu::GoLeft() {
    if (!canmove || page <= 0) return;
    --page;
    canmove = false;
    tweenToPage();
    panel::playSfx("push");
}

void LevelMenu::returnPage() {
    // `page` is unchanged, yet a slide is still needed because move() has shifted the pages.
    canmove = false;
    tweenToPage();
}

void LevelMenu::clickDot(eng::GameObject* tdot) {
    eng::GameObject* pressed = tdot ? tdot->parent() : nullptr;
    const std::string name = pressed ? pressed->name() : std::string();
    // The clicked object's parent carries the name: "dot_2" leaves "2" and selects page 2. A name
    // with nothing after the prefix, with text after the number or with a number above `pages` is
    // refused below.
    const char* digits = name.size() > 4 ? name.c_str() + 4 : "";
    char* end = nullptr;
    const long n = std::strtol(digits, &end, 10);
    if (end == digits || *end != '\0' || n < 0 || n > pages) {
        eng::log::warn("LevelMenu: the dot \"" + name + "\" names no page");
        return;
    }
    // canmove is not consulted, so a dot also works in the middle of a slide and sends the strip
    // to the new page.
    page = static_cast<int>(n);
    canmove = false;
    tweenToPage();
}

void LevelMenu::tweenToPage() {
    eng::GameObject* strip = !gContainer.empty() && gContainer[0] ? gContainer[0]->parent() : nullptr;
    // gContainer can be shorter than pages + 1 when a clone was refused; the slide then ends at
    // the last page that exists.
    const std::size_t at = static_cast<std::size_t>(std::clamp(page, 0, static_cast<int>(gContainer.size()) - 1));
    if (!strip || !gContainer[at]) {
        dotclicked();  // nothing to slide: paging stays possible
        return;
    }
    // A slide still under way is stopped first, so that two tweens do not pull the strip to
    // different places.
    pageTween_.stop();
    // The strip moves to minus the page's own x, so the two cancel out: a page at 2560 needs the
    // strip at -2560. The position is read afresh each time, so if move() has shifted that page to
    // 2460, the target becomes -2460.
    pageTween_ = eng::tween::moveLocalX(strip, -gContainer[at]->transform().localPosition().x, kPageTweenSec)
                     .ease(eng::Ease::OutExpo)
                     .ignoreTimeScale()
                     .onComplete(panel::whileAlive(this, &LevelMenu::dotclicked));
}

void LevelMenu::dotclicked() {
    // Runs at the end of every slide, not just after a click on a dot. Dots and arrows are
    // therefore updated once the page has arrived, and dragging is allowed again.
    canmove = true;
    setpageDot();
    // A slide back to the same page writes no log line.
    if (page != pageShown_) {
        pageShown_ = page;
        eng::log::info("level select: page " + std::to_string(page + 1) + " of " + std::to_string(pages + 1));
    }
}

void LevelMenu::setpageDot() {
    for (std::size_t i = 0; i < pageDots.size(); ++i)
        if (auto* image = pageDots[i] ? pageDots[i]->getComponent<eng::Image>() : nullptr)
            image->tint = static_cast<int>(i) == page ? eng::Color(1, 1, 1, 1) : eng::Color(1, 1, 1, kDimDotAlpha);
    // Arrows show only where there is a page to go to: with `pages` at 2, page 0 hides the left
    // one and page 2 the right one, and a single page hides both.
    if (eng::GameObject* left = btnLeft.get()) left->setActive(page > 0);
    if (eng::GameObject* right = btnRight.get()) right->setActive(page < pages);
}

void LevelMenu::debugtext(const std::string& /*str*/) {}
