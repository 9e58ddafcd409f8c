// Input routing for the user interface: presses over canvases are taken before the world's
// colliders see them; the pressed control follows the pointer until it is released.
#include "engine/ui.h"

namespace eng {

namespace {
// The control that a press on `g` works: the first Selectable on its object or an ancestor
// up to its canvas.
Selectable* controlFor(const Graphic& g) {
    for (GameObject* o = g.gameObject(); o; o = o->parent()) {
        for (auto& c : o->components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->isActiveAndEnabled()) return s;
        if (o->getComponent<Canvas>()) break;
    }
    return nullptr;
}
}  // namespace

Graphic* UIInput::graphicAt(Vec2 screen) {
    Vec2 p = screenToUi(screen);
    auto canvases = canvasesInDrawOrder();
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        auto graphics = graphicsInDrawOrder(**c);
        for (auto g = graphics.rbegin(); g != graphics.rend(); ++g)
            if ((*g)->raycastTarget && uiRectOf(*(*g)->gameObject()).contains(p)) return *g;
    }
    return nullptr;
}

bool UIInput::onPointerDown(const PointerEvent& e) {
    Graphic* hit = graphicAt(e.screen);
    if (!hit) return false;
    Selectable* control = controlFor(*hit);
    if (control && control->interactable) {
        pressed_ = control;
        control->setPressed(true);
        control->pointerDown(screenToUi(e.screen));
    }
    return true;  // a panel or a refused control still hides the world beneath
}

void UIInput::onPointerDrag(const PointerEvent& e) {
    Selectable* control = pressed_.get();
    if (!control) return;
    control->pointerDrag(screenToUi(e.screen));
    if (dynamic_cast<Slider*>(control)) return;
    // Buttons look pressed only while the pointer is still over them.
    Graphic* hit = graphicAt(e.screen);
    control->setPressed(hit && controlFor(*hit) == control);
}

void UIInput::onPointerUp(const PointerEvent& e) {
    Selectable* control = pressed_.get();
    pressed_.reset();
    if (!control) return;
    control->setPressed(false);
    Graphic* hit = graphicAt(e.screen);
    bool over = hit && controlFor(*hit) == control && control->interactable && control->isActiveAndEnabled();
    control->pointerUp(screenToUi(e.screen), over);
}

void UIInput::onSceneUnloading() {
    if (Selectable* control = pressed_.get()) control->setPressed(false);
    pressed_.reset();
}

}  // namespace eng
