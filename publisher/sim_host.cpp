// Sections: the simulated host; the simulated video.
#include "publisher/sim_host.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "engine/ui.h"
#include "panels/notice.h"
#include "publisher/zr_text.h"
#include "state/game_config.h"
#include "state/game_manager.h"
#include "state/localization.h"

// Answers the game's host calls on the desktop. ZRSimHost::call sorts each call by method name
// and, for some names, argument count. Query answers wait in pending_ until deliverPending sends
// them, while a video request puts up a panel that survives scene loads and reports on its own.
// The panel counts down in unscaled time and ends either in finish, which sends the reply, or in
// OnClose, which sends none; finished_ lets only the first of the two take effect. A true result
// means the request was taken, not that a reward will follow.
ENG_REGISTER_COMPONENT(ZRSimVideoPanel, "ZRSimVideoPanel") {
    t.field("seconds", &ZRSimVideoPanel::seconds);
    t.field("countdown", &ZRSimVideoPanel::countdown);
    t.field("progress", &ZRSimVideoPanel::progress);
    t.field("floater", &ZRSimVideoPanel::floater);
    t.message("OnClose", &ZRSimVideoPanel::OnClose);
}

namespace {

// The argument-less advert and exit calls the host offers (ZRADManager's and ClickAD's).
const std::set<std::string> kAdvertMethods = {
    "ShowADOnPlay", "ShowADOnAnyWhere", "ShowADOnStart", "ShowADOnSetting", "ShowADOnFinish",  "ShowADOnPause",
    "ShowADOnBack", "ShowTestNative",   "ShowTestChaPing", "ShowTestTable", "ShowOPPO",        "ShowVIVO",
    "ShowOV",       "Show233",          "ShowSanXing",     "OrvexExit"};

// The configured answer of each compliance query.
const char* queryAnswerKey(const std::string& method) {
    // Doubles as the test for a compliance query: call treats a null key as "not a query", so
    // answerQuery is reached only with a method that has a key.
    if (method == "SetEmail") return "simEmailNumber";
    if (method == "SetMoreGame") return "simMoreGame";
    if (method == "SetPolicy") return "simPolicy";
    return nullptr;
}

// The text of `key` in the scene's language; `fallback` in a scene without texts.
std::string textOr(const std::string& key, const std::string& fallback) {
    if (!eng::findObjectOfType<Localization>()) return fallback;
    std::string text = Localization::Get(key);
    // An empty text and a text equal to its own key both count as missing.
    return text.empty() || text == key ? fallback : text;
}

void playClick() { GameManager::getInstance().playSfx("click", "", false); }

}  // namespace

// ---------------- the simulated host ----------------

bool ZRSimHost::call(const std::string& method, const std::vector<std::string>& args) {
    // Once a name matches here, the helper's result is final: "ShowVideo" with two arguments fails
    // in showVideo and is not tried further down.
    if (method == "ShowVideo") return showVideo(args);
    if (queryAnswerKey(method)) return answerQuery(method, args);
    if (method == "MoreGame" || method == "Policy") return openPage(method);
    if (method == "CleanPackageData" && args.empty()) {
        // Stored progress stays: the simulated account has nothing to delete.
        eng::log::info("sim host: the account's data would be deleted here");
        Notice::post(zr::tr("模拟宿主：账号已注销（进度保留）。"));
        return true;
    }
    // An advert name that comes with arguments is not matched and falls through to the failure at
    // the end.
    if (kAdvertMethods.count(method) && args.empty()) {
        eng::log::info("sim host: advert \"" + method + "\"");
        return true;
    }
    return false;
}

void ZRSimHost::deliverPending() {
    std::vector<Answer> due;
    // The queue is emptied before anything is sent, so a receiver that asks a new query from
    // inside its message adds to the next delivery and does not disturb this loop.
    due.swap(pending_);
    for (auto& a : due) eng::sendHostMessage(a.objectName, a.method, a.value);
}

// Nothing here clears video_ by hand; a null from the reference is what lets showVideo build a new
// panel.
ZRSimVideoPanel* ZRSimHost::video() const {
    eng::GameObject* g = video_.get();
    return g ? g->getComponent<ZRSimVideoPanel>() : nullptr;
}

bool ZRSimHost::showVideo(const std::vector<std::string>& args) {
    if (args.size() != 3) return false;
    const float lengthSec = static_cast<float>(config::getInt("simVideoSeconds", 5));
    // The reply address is overwritten, so the earlier requester gets no message. The remaining
    // time is passed on as the new length: with 3.2 s left, the video still ends in 3.2 s.
    if (ZRSimVideoPanel* playing = video()) {
        // One video at a time: the one on screen now reports to the latest address.
        playing->play(args[0], args[1], args[2], playing->remainingSec());
        eng::log::info("sim host: a video is already playing; it reports to \"" + args[0] + "\" now");
        return true;
    }
    eng::Runtime& rt = eng::runtime();
    eng::GameObject* g = rt.instantiateTemplate(kVideoTemplate);
    ZRSimVideoPanel* panel = g ? g->getComponent<ZRSimVideoPanel>() : nullptr;
    // Covers both a template that could not be made and one without the component; in the second
    // case the useless object is destroyed so that it does not stay on screen.
    if (!panel) {
        eng::log::error(std::string("sim host: the template \"") + kVideoTemplate + "\" has no ZRSimVideoPanel; no video");
        if (g) rt.destroy(g);
        return false;
    }
    // A scene change during the video must not remove the panel, or the reply would never be sent.
    rt.dontDestroyOnLoad(g);
    video_ = g;
    panel->play(args[0], args[1], args[2], lengthSec);
    eng::log::info("sim host: showing a " + std::to_string(static_cast<int>(lengthSec)) + " s video for \"" + args[0] +
                   "\"/\"" + args[1] + "\"");
    return true;
}

bool ZRSimHost::answerQuery(const std::string& method, const std::vector<std::string>& args) {
    if (args.size() != 3) return false;
    // The configured value is read when the query is made, not when the answer is delivered.
    pending_.push_back({args[0], args[1], config::get(queryAnswerKey(method))});
    return true;
}

bool ZRSimHost::openPage(const std::string& method) {
    // Any method but "MoreGame" gets the policy address; call passes only these two.
    const std::string address = config::get(method == "MoreGame" ? "moreGamesAddress" : "policyAddress");
    if (eng::runtime().platform().openURL(address)) return true;
    eng::log::warn("sim host: could not open " + address);
    return false;
}

// ---------------- the simulated video ----------------

void ZRSimVideoPanel::play(const std::string& objectName, const std::string& method, const std::string& value,
                           float lengthSec) {
    replyObject_ = objectName;
    replyMethod_ = method;
    replyValue_ = value;
    // A negative length counts as 0, and the next update then finishes the video at once.
    seconds = std::max(lengthSec, 0.0f);
    remaining_ = seconds;
    showTime();
}

void ZRSimVideoPanel::start() {
    eng::GameObject* root = gameObject();
    auto label = [&](const char* name, const char* key, const char* fallback) {
        eng::Transform* t = root->transform().find(name);
        // A missing child or one without a text is passed over, so a template may leave labels
        // out.
        auto* text = t ? t->gameObject().getComponentInChildren<eng::Text>(true) : nullptr;
        if (text) text->setText(textOr(key, fallback));
    };
    label("frame/title", "simVideoTitle", "Advert");
    label("frame/caption", "simVideoCaption", "A short video. Watch it to the end for your reward.");
    if (eng::GameObject* f = floater.get()) floaterY_ = f->transform().localPosition().y;
    showTime();
}

void ZRSimVideoPanel::update() {
    // Without this guard a further update before the object is gone could finish again and report
    // the reward twice.
    if (finished_) return;
    remaining_ -= static_cast<float>(eng::runtime().unscaledDeltaTime());
    if (remaining_ <= 0) {
        finish();
        return;
    }
    showTime();
}

void ZRSimVideoPanel::OnClose() {
    if (finished_) return;
    finished_ = true;
    playClick();
    eng::log::info("sim host: video closed after " +
                   std::to_string(static_cast<int>(std::floor(seconds - remaining_))) + " s; no reward");
    eng::destroy(gameObject());
}

void ZRSimVideoPanel::finish() {
    finished_ = true;
    // The last step may overshoot, as 0.010 - 0.016 = -0.006; at exactly 0 the label reads 0 and
    // the bar is full.
    remaining_ = 0;
    showTime();
    eng::log::info("sim host: video watched to the end; reward reported to \"" + replyObject_ + "\"");
    eng::destroy(gameObject());
    // Sent last, when the panel's own state is final. The reply fields are read after
    // eng::destroy, so this relies on the component outliving that call.
    eng::sendHostMessage(replyObject_, replyMethod_, replyValue_);
}

void ZRSimVideoPanel::showTime() {
    if (eng::GameObject* g = countdown.get())
        if (auto* text = g->getComponent<eng::Text>()) {
            std::string format = textOr("simVideoCountdown", "Reward in {0} s");
            // Rounded up, so 4.2 s left reads 5 and 0 appears only when the time is over.
            const std::string secondsLeft = std::to_string(static_cast<int>(std::ceil(remaining_)));
            // A translated format without "{0}" is shown unchanged.
            if (auto at = format.find("{0}"); at != std::string::npos) format.replace(at, 3, secondsLeft);
            text->setText(format);
        }
    if (eng::GameObject* g = progress.get())
        if (auto* rect = g->getComponent<eng::RectTransform>()) {
            // With 4 of 5 s left this is 1 - 4/5 = 0.2. A length of 0 counts as fully watched,
            // which avoids dividing by zero.
            const float watched = seconds > 0 ? 1.0f - remaining_ / seconds : 1.0f;
            // The bar grows by moving its right anchor; the vertical anchor is kept.
            rect->anchorMax = {std::clamp(watched, 0.0f, 1.0f), rect->anchorMax.y};
        }
    if (eng::GameObject* f = floater.get()) {
        constexpr float kBobPx = 14, kBobPerSec = 2.5f;
        const float watchedSec = seconds - remaining_;
        // Swings up to 14 either side of floaterY_; a full swing takes 2π / 2.5, about 2.5 s.
        f->transform().setLocalPosition({f->transform().localPosition().x, floaterY_ + kBobPx * std::sin(watchedSec * kBobPerSec)});
    }
}
