/*
 * Rigid follow: the position is overwritten each frame, with no smoothing and no level bounds.
 */
#include "objects/camara.h"

#include "engine/types.h"

ENG_REGISTER_COMPONENT(camara, "camara") {
    t.field("myPos", &camara::myPos);
    t.field("myPlay", &camara::myPlay);
}

void camara::update() {
    if (eng::GameObject* target = myPlay.get()) transform().setPosition(target->transform().position() + myPos);
}
