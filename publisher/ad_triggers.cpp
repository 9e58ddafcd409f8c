// Sections: wiring triggers; the finish trigger; the press counter; the plain caller.
#include "publisher/ad_triggers.h"

#include <memory>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "engine/ui.h"
#include "publisher/show_ad_manager.h"
#include "publisher/zr_ad_manager.h"
#include "publisher/zr_host.h"
#include "publisher/zr_kuozhan.h"

ENG_REGISTER_COMPONENT(ShowADOnAnyWhere, "ShowADOnAnyWhere") {}
ENG_REGISTER_COMPONENT(ShowADOnPlay, "ShowADOnPlay") {}
ENG_REGISTER_COMPONENT(ShowADOnFinish, "ShowADOnFinish") {}
ENG_REGISTER_COMPONENT(ClickAD, "ClickAD") {
    // Both values are registered under these names, so object data that sets them depends on the
    // spelling.
    t.field("_adtype", &ClickAD::_adtype);
    t.field("clicksBeforeAd", &ClickAD::clicksBeforeAd);
}
ENG_REGISTER_COMPONENT(OV_ClickAD, "OV_ClickAD") {}

// ---------------- wiring triggers ----------------

namespace {

// Every button and toggle of the loaded scenes runs `advert` when used; the toggles share
// one listener.
void wireEveryControl(void (*advert)()) {
    // Held by shared_ptr because each toggle's handler keeps a copy of the pointer; the function
    // lives as long as one of those handlers does.
    auto onToggle = std::make_shared<std::function<void(bool)>>([advert](bool) { advert(); });
    // The handlers are appended, so what a control already did still happens. Each trigger
    // component that starts adds its own, and two of them in the loaded scenes make one press ask
    // twice.
    forEachControl([advert](eng::Button& b) { b.onClick.push_back([advert](eng::GameObject&) { advert(); }); },
                   [onToggle](eng::Toggle& t) { t.onValueChanged.push_back([onToggle](bool on) { (*onToggle)(on); }); });
}

void setUpTrigger(eng::Component& c, const char* name) {
    ZR_KuoZhan::Zero(c.transform());
    c.gameObject()->setName(name);
}

}  // namespace

void ShowADOnAnyWhere::start() { wireEveryControl(ZRADManager::ShowADOnAnyWhere); }
void ShowADOnAnyWhere::Reset() { setUpTrigger(*this, "ShowADOnAnyWhere"); }

void ShowADOnPlay::start() { wireEveryControl(ZRADManager::ShowADOnPlay); }
void ShowADOnPlay::Reset() { setUpTrigger(*this, "ShowADOnPlay"); }

// ---------------- the finish trigger ----------------

void ShowADOnFinish::onEnable() { ZRADManager::ShowADOnFinish(); }

// ---------------- the press counter ----------------

void ClickAD::awake() {
    if (auto* button = getComponent<eng::Button>()) {
        // The button stores the handler and may outlive this component, so the handler checks a
        // Ref instead of using a bare pointer.
        eng::Ref<ClickAD> self(this);
        button->onClick.push_back([self](eng::GameObject&) {
            if (self) self->press();
        });
    }
}

void ClickAD::onPointerDown(const eng::PointerInfo&) { press(); }

void ClickAD::press() {
    ClickTime += 1;
    // With clicksBeforeAd at 2, the first two presses raise the count to 1 and 2 and pass; the
    // third makes it 3, which resets the count and asks for the advert. At 0 every press asks.
    if (ClickTime > clicksBeforeAd) {
        ClickTime = 0;
        ShowAD();
    }
}

void ClickAD::ShowAD() {
    const char* method = adClassName(_adtype);
    // An _adtype outside the known values gives an empty name, and then no host call is made.
    if (*method) zr::callHost(method);
}

// ---------------- the plain caller ----------------

void OV_ClickAD::ShowAD(const std::string& ADName) {
    // The name goes to the host as given, without being checked against the ADClass names.
    if (!zr::callHost(ADName)) eng::log::info("接口：" + ADName + "没有实现。");
}
