// Input routing: queued pointer, touch and key events handed to the modules in priority order.
#include "engine/runtime.h"

#include "engine/camera.h"

namespace eng {

// Drains the frame's queued input, updating the input state first and then routing the matching
// event, so a module that reads the state sees the press already applied. A press is offered to
// the modules in snapshot order until one returns true; that module becomes pointerOwner_ and
// alone receives the drags and the release that follow. Finger 0 is turned into the same pointer
// events, so mouse and touch share one owner.
void Runtime::routePointer(PointerEvent::Kind kind, Vec2 screen) {
    PointerEvent e{kind, screen, screenToWorld(screen)};
    switch (kind) {
        case PointerEvent::Kind::Down:
            // Cleared before the offer, so a press that no module takes leaves no owner, and its
            // drags and release don't reach the module of an earlier press.
            pointerOwner_ = nullptr;
            for (Module* m : moduleSnapshot())
                if (m->onPointerDown(e)) {
                    pointerOwner_ = m;
                    break;
                }
            break;
        case PointerEvent::Kind::Drag:
            if (pointerOwner_) pointerOwner_->onPointerDrag(e);
            break;
        case PointerEvent::Kind::Up:
            if (pointerOwner_) pointerOwner_->onPointerUp(e);
            pointerOwner_ = nullptr;
            break;
    }
}

// The first finger works the pointer as the mouse does, so presses on colliders and
// buttons behave alike on a touch screen.
bool Runtime::emulatePointerWithTouch(const InputState::Queued& q) {
    using T = InputState::Queued::Type;
    InputState::Queued p = q;
    switch (q.type) {
        case T::TouchBegin:
            p.type = T::PointerDown;
            input_.applyPointer(p);
            routePointer(PointerEvent::Kind::Down, q.position);
            return true;
        case T::TouchMove:
            p.type = T::PointerMove;
            input_.applyPointer(p);
            return false;
        case T::TouchEnd:
        case T::TouchCancel:
            p.type = T::PointerUp;
            // A cancel is released at the last known pointer position, not at the position queued
            // with it.
            if (q.type == T::TouchCancel) p.position = input_.pointerPosition();
            input_.applyPointer(p);
            routePointer(PointerEvent::Kind::Up, p.position);
            return false;
        default: return false;
    }
}

void Runtime::runInput() {
    using T = InputState::Queued::Type;
    bool pressedNow = false;
    for (auto& q : input_.beginFrame()) {
        switch (q.type) {
            case T::PointerDown:
                input_.applyPointer(q);
                routePointer(PointerEvent::Kind::Down, q.position);
                pressedNow = true;
                break;
            case T::PointerMove: input_.applyPointer(q); break;
            case T::PointerUp:
                input_.applyPointer(q);
                routePointer(PointerEvent::Kind::Up, q.position);
                break;
            case T::Key: input_.applyKey(q.key); break;
            case T::KeyUp: input_.applyKeyUp(q.key); break;
            default:
                input_.applyTouch(q);
                if (q.finger == 0) pressedNow |= emulatePointerWithTouch(q);
                break;
        }
    }
    // One drag at most per frame, at the final position however many moves were queued, and also
    // when the held pointer has not moved. A frame with a press sends none.
    if (input_.pointerHeld() && !pressedNow) routePointer(PointerEvent::Kind::Drag, input_.pointerPosition());
}

}  // namespace eng
