#pragma once
// Label: a name drawn above a 3D object (the top of its Collider3D), seen through a 3D
// camera: fully up to `fadeDistance`, fading out until `hideDistance`, hidden beyond it
// or more than `maxViewAngle` degrees off the camera's view.
//   {"name": "crate", "components": [{"type": "Transform3D", "position": [0, 0, 12]},
//     {"type": "BoxCollider3D"}, {"type": "Label", "labelText": "crate", "guiCamera": "@flyCam"}]}
// Without a camera it takes the scene's first Camera3D and half its field of view.
#include <string>

#include "engine/component.h"
#include "engine/gui.h"
#include "engine/object.h"
#include "engine/space3d.h"

class Label : public eng::Component {
public:
    std::string labelText;        // empty: the object's name
    std::string customSkin;       // the overlay has one skin: styles by name below
    std::string styleName = "Box";  // "Box", "Label" or "Button"
    eng::Ref<eng::GameObject> guiCamera;
    float fadeDistance = 30;
    float hideDistance = 35;
    float maxViewAngle = 90;

    void SetLabel(const std::string& label) { labelText = label; }
    void awake() override;
    void onGUI() override;

    // Where the label sits: the top centre of the object's 3D volume (its position without one).
    eng::Vec3 anchor() const;

private:
    eng::GuiKind style() const;
    mutable bool toldStyle_ = false;
};
