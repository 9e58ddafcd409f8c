// Sections: the shared query; policy; more games; the mail label; account deletion; the
// video icon.
#include "publisher/compliance.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "panels/notice.h"
#include "panels/panel_confirm.h"
#include "publisher/zr_click.h"
#include "publisher/zr_host.h"
#include "publisher/zr_text.h"
#include "state/game_config.h"

// Connects a few buttons and a label to the host activity. On becoming visible, the policy,
// more-games and mail components send the host their object name, the name of a reply method and
// TestValue. That reply arrives through the messages registered here, so the strings passed as
// reply names must match the registered ones. Account deletion first passes through a confirmation
// panel and then calls the host. The video icon uses no host: it follows a static event that its
// component listens to while enabled.
ENG_REGISTER_COMPONENT(PolicyManager, "PolicyManager") {
    t.field("TestValue", &PolicyManager::TestValue);
    t.message("setPolicy", &PolicyManager::setPolicy);
    t.message("Policy", &PolicyManager::Policy);
}

ENG_REGISTER_COMPONENT(MoreGameManager, "MoreGameManager") {
    t.field("TestValue", &MoreGameManager::TestValue);
    t.message("setMoreGame", &MoreGameManager::setMoreGame);
    t.message("MoreGame", &MoreGameManager::MoreGame);
}

ENG_REGISTER_COMPONENT(EmailManager, "EmailManager") {
    t.field("TestValue", &EmailManager::TestValue);
    t.field("EmailNum", &EmailManager::EmailNum);
    t.message("setEmail", &EmailManager::setEmail);
}

// The message names are part of the agreement with the host: deleteAccount logs
// "CleanPackageCallBack" as the method to call back, so renaming it here means changing that line
// too.
ENG_REGISTER_COMPONENT(CleanPackageData, "CleanPackageData") {
    t.message("CleanAndroidPackageData", &CleanPackageData::CleanAndroidPackageData);
    t.message("CleanPackageCallBack", &CleanPackageData::CleanPackageCallBack);
}

ENG_REGISTER_COMPONENT(PlayVideoIcon, "PlayVideoIcon") { t.field("_chi", &PlayVideoIcon::_chi); }

namespace {
// Gives null both for a null object and when no text is found, so callers need a single test.
eng::Text* labelUnder(eng::GameObject* g) { return g ? g->getComponentInChildren<eng::Text>(true) : nullptr; }
}  // namespace

// ---------------- the shared query ----------------

void ZRComplianceButton::onEnable() {
    // The name is read at each call, so the host receives the object's current name even after a
    // rename. Nothing changes on screen here; hiding waits for the reply.
    zr::callHostOrLog(queryMethod(), {gameObject()->name(), replyMethod(), TestValue});
}

bool ZRComplianceButton::hideOn(const std::string& value) {
    // The comparison is on exact text: "-1" hides, while "1", "0" or an empty string returns false
    // and leaves the object as it is. Nothing here shows a hidden object again, so a later
    // different answer does not bring it back by itself.
    if (value != "-1") return false;
    eng::log::info("隐藏" + gameObject()->name());
    gameObject()->setActive(false);
    return true;
}

void ZRComplianceButton::showLabel(const std::string& text) {
    if (eng::Text* label = labelUnder(gameObject())) label->text = zr::tr(text);
}

// Puts the untranslated label in place; at run time start overwrites it through showLabel, which
// translates. The object is renamed only when its name differs, so renamedLine in the log means
// that a change took place.
void ZRComplianceButton::setUp(const char* readyLine, const char* renamedLine, const char* labelLine,
                               const std::string& label) {
    eng::log::info(readyLine);
    if (gameObject()->name() != objectName()) {
        eng::log::info(renamedLine);
        gameObject()->setName(objectName());
    }
    if (eng::Text* text = labelUnder(gameObject())) {
        eng::log::info(labelLine);
        text->text = label;
    }
}

// ---------------- policy ----------------

void PolicyManager::Reset() {
    setUp("隐私政策检测器已就绪", "隐私政策管理器名字已重置", "隐私政策按钮文案已重置为“隐私政策”", "隐私政策");
}

void PolicyManager::start() { showLabel("隐私政策"); }

// The result of hideOn is not needed: unlike the mail label, this button has nothing to display
// from other answers.
void PolicyManager::setPolicy(std::string value) { hideOn(value); }

// Where no host opens the page, the player is told so: a press never goes unanswered.
void PolicyManager::Policy() {
    zr::playClick();
    if (!zr::callHostOrLog("Policy")) Notice::post(zr::tr("此设备上无法打开隐私政策。"));
}

// ---------------- more games ----------------

void MoreGameManager::Reset() {
    setUp("更多精彩检测器已就绪", "更多精彩管理器名字已重置", "更多精彩按钮文案已重置为“更多精彩”", "更多精彩");
}

void MoreGameManager::start() { showLabel("更多精彩"); }

void MoreGameManager::setMoreGame(std::string value) { hideOn(value); }

void MoreGameManager::MoreGame() {
    zr::playClick();
    if (!zr::callHostOrLog("MoreGame")) Notice::post(zr::tr("此设备上无法显示更多游戏。"));
}

// ---------------- the mail label ----------------

std::string EmailManager::mailText(const std::string& number) {
    // Number and domain are joined with nothing between them before the sentence is formatted, so
    // any separator must be part of the "mailDomain" value, and a translation places the address
    // as one piece.
    return zr::trFormat("zrMail", "客服邮箱：", number + config::get("mailDomain"));
}

void EmailManager::Reset() {
    eng::log::info("邮箱检测器已就绪");
    if (gameObject()->name() != kObjectName) {
        eng::log::info("邮箱管理器名字已重置");
        gameObject()->setName(kObjectName);
    }
    // Anchors and pivot at (0, 1) tie the object to the parent's top left corner; (5, -5) then
    // moves it 5 units right and 5 down.
    if (auto* rect = getComponent<eng::RectTransform>()) {
        rect->anchorMin = rect->anchorMax = {0, 1};
        rect->pivot = {0, 1};
        rect->sizeDelta = {0, 0};
        rect->setAnchoredPosition({5, -5});
    }
    // A label that is already assigned keeps its own text and style. Only a label found by this
    // search is styled below, so a second Reset does not undo later styling.
    if (EmailNum) return;
    EmailNum = labelUnder(gameObject());
    if (eng::Text* text = EmailNum.get()) {
        text->tint = {0.5f, 0.5f, 0.5f, 1};
        text->text = mailText(TestValue);
        text->bold = true;
        text->alignment = eng::TextAlign::UpperLeft;
        text->wrap = false;
        text->fontSize = 20;
        // An outline that already has a width keeps both its width and its colour.
        if (text->outlineWidth == 0) {
            text->outlineWidth = 2;
            text->outlineColor = eng::Color::white();
        }
    }
}

void EmailManager::start() {
    if (!EmailNum) EmailNum = labelUnder(gameObject());
    // The number the host gave wins over the stand-in shown before its answer.
    if (eng::Text* text = EmailNum.get(); text && shown_.empty()) text->text = mailText(TestValue);
}

void EmailManager::onEnable() {
    // The host's own failure line for this query names no arguments.
    if (!zr::callHost("SetEmail", {gameObject()->name(), "setEmail", TestValue}))
        eng::log::info(zr::missingInterfaceLine("SetEmail", 0));
    // The object only displays an address, so a Button on it is switched off at each enable and
    // does not react to presses.
    if (auto* button = getComponent<eng::Button>()) button->setEnabled(false);
}

void EmailManager::setEmail(std::string value) {
    if (value == "-1") {
        eng::log::info("隐藏" + gameObject()->name());
        gameObject()->setActive(false);
        return;
    }
    // Stored before the label is looked up, so the answer counts even when no label is found. If
    // the host answers "20" before start runs, start sees a non-empty shown_ and leaves the
    // address built from "20" in place.
    shown_ = value;
    if (!EmailNum) EmailNum = labelUnder(gameObject());
    if (eng::Text* text = EmailNum.get()) text->text = mailText(value);
}

// ---------------- account deletion ----------------

void CleanPackageData::Reset() {
    // The host is told to call back by this object name (see the log line in deleteAccount), so
    // the object has to carry it.
    if (gameObject()->name() != LogOutButton_Name) gameObject()->setName(LogOutButton_Name);
    if (eng::Text* text = labelUnder(gameObject())) text->text = "注销账号";
}

void CleanPackageData::start() {
    if (eng::Text* text = labelUnder(gameObject())) text->text = zr::tr("注销账号");
}

// Deleting the account cannot be taken back: the player confirms it first.
void CleanPackageData::CleanAndroidPackageData() {
    zr::playClick();
    // The callback captures nothing and calls a static method, so it does not depend on this
    // component still existing when the player answers.
    PanelConfirm::ask(zr::tr("注销账号？"), zr::tr("确定注销账号并清除游戏数据吗？注销后无法恢复。"), [] { deleteAccount(); });
}

// When the host takes the call there is nothing left to do here. Otherwise the log names the
// object and method for the call-back, and the player gets a notice.
void CleanPackageData::deleteAccount() {
    if (zr::callHost("CleanPackageData")) return;
    eng::log::info("CleanPackageData");
    eng::log::info(std::string("如果游戏内有需要因此清理的游戏数据，请回调(\"") + LogOutButton_Name +
                   "\",\"CleanPackageCallBack\",\"\")");
    Notice::post(zr::tr("此设备上无法注销账号。"));
}

void CleanPackageData::CleanPackageCallBack() {}

// ---------------- the video icon ----------------

void PlayVideoIcon::ShowVideoIcon(bool type) { ShowPlayerVideoIcon.raise(type); }

void PlayVideoIcon::Reset() { gameObject()->setName("ZR_PlayVideoIconManager"); }

void PlayVideoIcon::awake() {
    // An icon assigned in the scene data wins. The count is tested first because child(0) needs at
    // least one child.
    if (!_chi && transform().childCount() > 0) _chi = &transform().child(0)->gameObject();
}

void PlayVideoIcon::start() {
    // The icon starts hidden and appears when the event is raised with true. As a child, it can be
    // hidden without disabling this component, which goes on listening.
    if (eng::GameObject* icon = _chi.get()) icon->setActive(false);
}

void PlayVideoIcon::onEnable() {
    // The subscriber holds a Ref instead of a bare pointer, so it can tell when the component is
    // gone and do nothing.
    eng::Ref<PlayVideoIcon> self(this);
    token_ = ShowPlayerVideoIcon.subscribe([self](bool show) {
        if (!self) return;
        if (eng::GameObject* icon = self->_chi.get()) icon->setActive(show);
    });
}

void PlayVideoIcon::onDisable() {
    // Pairs with the subscription in onEnable; without it each disable and enable would add one
    // more subscriber. While disabled, the icon keeps its last state, since events raised then are
    // not received.
    ShowPlayerVideoIcon.unsubscribe(token_);
    token_ = 0;
}
