/*
 * On a press, deactivates one list of objects and then activates another; empty references are
 * skipped.
 */
#include "level/button_switch.h"

#include "engine/types.h"

ENG_REGISTER_COMPONENT(ButtonSwitch, "ButtonSwitch") {
    t.field("show", &ButtonSwitch::show);
    t.field("hide", &ButtonSwitch::hide);
    t.message("switchObjects", &ButtonSwitch::switchObjects);
}

void ButtonSwitch::switchObjects(eng::GameObject* /*pressed*/) {
    for (auto& g : hide)
        if (g) g->setActive(false);
    // Runs second, so an object in both lists ends up shown.
    for (auto& g : show)
        if (g) g->setActive(true);
}
