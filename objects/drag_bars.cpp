/*
 * start() turns the travel offsets into world stops, a press records the grab offset, and each
 * drag clamps the pointer before adding it.
 */
#include "objects/drag_bars.h"

#include <algorithm>

#include "engine/gameobject.h"
#include "engine/types.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(Brellora::DragBar, "DragBar") {
    t.field("offSetMin", &Brellora::DragBar::offSetMin);
    t.field("offsetMax", &Brellora::DragBar::offsetMax);
    t.field("lockX", &Brellora::DragBar::lockX);
    t.field("lockY", &Brellora::DragBar::lockY);
}

namespace Brellora {

void DragBar::start() {
    const eng::Vec2 p = transform().position();
    if (lockY) {
        min = p.x + offSetMin;
        max = p.x + offsetMax;
    } else if (lockX) {
        min = p.y + offSetMin;
        max = p.y + offsetMax;
    }
}

void DragBar::onPointerDown(const eng::PointerInfo& p) {
    GameManager::getInstance().playSfx("click", "", false);  // the grab answers the finger
    clickedPos = p.worldPosition;
    offSet = transform().position() - clickedPos;
    // Only the sliding axis keeps an offset. The drag adds offSet to the whole position, so a
    // remainder on the other axis would move the bar further with every event.
    if (lockY) offSet = {offSet.x, 0};
    else if (lockX) offSet = {0, offSet.y};
}

void DragBar::onPointerDrag(const eng::PointerInfo& p) {
    mousepos = p.worldPosition;
    // With stops 3 and 7 and offSet.x 0.5, a pointer at 9 is held to 7 and the bar lands at 7.5.
    if (lockY) transform().setPosition(eng::Vec2{std::clamp(mousepos.x, min, max), transform().position().y} + offSet);
    if (lockX) transform().setPosition(eng::Vec2{transform().position().x, std::clamp(mousepos.y, min, max)} + offSet);
}

}  // namespace Brellora
