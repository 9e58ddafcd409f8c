/*
 * Ties the panel's toggles to the assist options through one table of object names. Opening copies
 * the options into the toggles; a press goes the other way, storing the toggle's value and then
 * messaging the level objects that react to it. Showing and hiding touch only the cover, and a
 * missing child object is passed over.
 */
#include "level/assist_panel.h"

#include "engine/runtime.h"
#include "engine/types.h"
#include "engine/ui.h"
#include "panels/panel_tools.h"
#include "state/assist.h"

ENG_REGISTER_COMPONENT(AssistPanel, "AssistPanel") {
    t.message("open", &AssistPanel::open);
    t.message("close", &AssistPanel::close);
    t.message("toggled", &AssistPanel::toggled);
}

namespace {

struct Switch {
    const char* toggle;
    assist::Option option;
};
// The strings must match the names of the toggle objects in the scene: both showStates() and
// toggled() find their option by them.
constexpr Switch kSwitches[] = {{"toggleSpeed", assist::Option::Speed},
                                {"toggleContrast", assist::Option::Contrast},
                                {"toggleCalm", assist::Option::Calm},
                                {"toggleTouch", assist::Option::Touch}};

}  // namespace

void AssistPanel::open(eng::GameObject* /*button*/) {
    panel::playSfx("click");
    if (eng::GameObject* cover = panel::findDeep(gameObject(), "cover")) cover->setActive(true);
    showStates();
}

void AssistPanel::close(eng::GameObject* /*button*/) {
    panel::playSfx("click");
    if (eng::GameObject* cover = panel::findDeep(gameObject(), "cover")) cover->setActive(false);
}

void AssistPanel::showStates() {
    // Set without notifying, or opening the panel could run toggled() for each switch, with a
    // click and a store.
    for (const Switch& s : kSwitches)
        if (eng::GameObject* g = panel::findDeep(gameObject(), s.toggle))
            if (auto* t = g->getComponent<eng::Toggle>()) t->setIsOnWithoutNotify(assist::on(s.option));
}

void AssistPanel::toggled(eng::GameObject* toggle) {
    if (!toggle) return;
    auto* t = toggle->getComponent<eng::Toggle>();
    if (!t) return;
    // A toggle named "toggleCalm" sets only Option::Calm; a name not in the table stores nothing,
    // though the click and the "apply" below still follow.
    for (const Switch& s : kSwitches)
        if (toggle->name() == s.toggle) assist::set(s.option, t->isOn);
    panel::playSfx("click");
    // A level that is playing takes the change at once.
    eng::runtime().forEachObject([](eng::GameObject& g) {
        if (g.getComponent("LevelAssists")) g.sendMessage("apply");
    });
}
