/*
 * Projects a point of the 3D scene to the screen and draws text there on each GUI pass. awake()
 * settles which camera to use, and onGUI() looks its component up again each time, drawing nothing
 * without one. Distance and angle decide whether to draw and how faintly, before anchor()'s point
 * is projected and style() picks the kind of box.
 */
#include "util/label.h"

#include "engine/gameobject.h"
#include "engine/gui.h"
#include "engine/log.h"
#include "engine/types.h"

ENG_REGISTER_COMPONENT(Label, "Label") {
    t.field("labelText", &Label::labelText);
    t.field("customSkin", &Label::customSkin);
    t.field("styleName", &Label::styleName);
    t.field("guiCamera", &Label::guiCamera);
    t.field("fadeDistance", &Label::fadeDistance);
    t.field("hideDistance", &Label::hideDistance);
    t.field("maxViewAngle", &Label::maxViewAngle);
    t.message("SetLabel", &Label::SetLabel);
}

void Label::awake() {
    // A camera given in the scene keeps the configured maxViewAngle; the fallback below replaces
    // it, so a field of view of 60 gives a limit of 30.
    if (guiCamera) return;
    if (eng::Camera3D* main = eng::Camera3D::main()) {
        guiCamera = main->gameObject();
        maxViewAngle = main->fieldOfView / 2;
    }
}

eng::Vec3 Label::anchor() const {
    if (auto* volume = gameObject()->getComponent<eng::Collider3D>()) {
        eng::Bounds3D b = volume->bounds();
        return b.center + eng::Vec3{0, b.extents.y, 0};
    }
    return eng::worldPosition3D(*gameObject());
}

eng::GuiKind Label::style() const {
    if (styleName == "Box") return eng::GuiKind::Box;
    if (styleName == "Label") return eng::GuiKind::Label;
    if (styleName == "Button") return eng::GuiKind::Button;
    if (!toldStyle_) eng::log::warn("Label on " + gameObject()->name() + ": no style \"" + styleName + "\"; drawn as a box");
    // Set from a const method, hence mutable. It holds the warning to one per component, since
    // style() runs on every draw.
    toldStyle_ = true;
    return eng::GuiKind::Box;
}

void Label::onGUI() {
    eng::GameObject* camObject = guiCamera.get();
    eng::Camera3D* cam = camObject ? camObject->getComponent<eng::Camera3D>() : nullptr;
    if (!cam) return;
    eng::Vec3 p = anchor();
    float d = eng::distance(cam->position(), p);
    // The angle is taken towards the label from the camera, not from the world's origin.
    if (d > hideDistance || eng::angleBetween(cam->forward(), p - cam->position()) > maxViewAngle) return;
    // At the defaults a distance of 32 gives an alpha of 1 - 2 / 5 = 0.6. The return above ensures
    // that d is at most hideDistance, so the divisor is positive here.
    if (d > fadeDistance) eng::gui::setColor({1, 1, 1, 1 - (d - fadeDistance) / (hideDistance - fadeDistance)});
    eng::Vec3 screen = cam->worldToScreenPoint(p);
    eng::gui::fitted(style(), screen.x, screen.y, labelText.empty() ? gameObject()->name() : labelText);
}
