#pragma once
// Placing a following camera: put `camara` on the object with the Camera; "myPlay" is the
// object to follow ("@hero/torso"), "myPos" the camera's offset from it ([0, 3]).
//
// Every frame the camera's object is placed at the followed object's position plus the
// offset. A followed object that is gone leaves the camera where it was.
#include "engine/component.h"
#include "engine/gameobject.h"

class camara : public eng::Component {
public:
    eng::Vec2 myPos;
    eng::Ref<eng::GameObject> myPlay;
    void update() override;
};
