#include "panels/notice.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/types.h"

ENG_REGISTER_COMPONENT(Notice, "Notice") {}

Notice* Notice::current() { return eng::findObjectOfType<Notice>(true); }

Notice* Notice::post(const std::string& text) {
    eng::log::info("notice: " + text);
    Notice* notice = current();
    if (!notice) {
        eng::GameObject* made = eng::runtime().instantiateTemplate(kTemplate);
        notice = made ? made->getComponent<Notice>() : nullptr;
        if (!notice) {
            eng::log::error(std::string("notice: the template \"") + kTemplate + "\" gives no Notice; the player sees nothing");
            return nullptr;
        }
    }
    notice->say(text);
    return notice;
}

void Notice::say(const std::string& text) {
    text_ = text;
    gameObject()->setActive(true);
    if (eng::Text* label = gameObject()->getComponentInChildren<eng::Text>(true)) label->text = text;
    // A notice already up stays at full strength for the new text; a new one fades in.
    const bool wasUp = showing();
    left_ = wasUp ? kHoldSec + kFadeSec : kHoldSec + 2 * kFadeSec;
    setAlpha(wasUp ? 1.0f : 0.0f);
}

// Real time: a notice over a frozen screen fades all the same.
void Notice::update() {
    if (left_ <= 0) return;
    left_ = std::max(0.0, left_ - eng::Time::unscaledDeltaTime());
    const double total = kHoldSec + 2 * kFadeSec;
    const double shownFor = total - left_;
    float a = 1;
    if (shownFor < kFadeSec) a = static_cast<float>(shownFor / kFadeSec);
    else if (left_ < kFadeSec) a = static_cast<float>(left_ / kFadeSec);
    setAlpha(a);
    if (left_ <= 0) gameObject()->setActive(false);
}

void Notice::setAlpha(float a) {
    for (eng::Graphic* g : gameObject()->getComponentsInChildren<eng::Graphic>(true)) {
        eng::Color c = g->color();
        // The box keeps its own see-through shade: scaled, not replaced.
        if (!g->getComponent<eng::Text>()) c.a = a * 0.85f;
        else c.a = a;
        g->setColor(c);
    }
}
