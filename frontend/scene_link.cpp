/*
 * Takes its target from a field, so one component can serve buttons that lead to different scenes.
 */
#include "frontend/scene_link.h"

#include "engine/runtime.h"
#include "engine/types.h"
#include "panels/panel_tools.h"

ENG_REGISTER_COMPONENT(SceneLink, "SceneLink") {
    t.field("scene", &SceneLink::scene);
    t.message("open", &SceneLink::open);
}

void SceneLink::open(eng::GameObject* /*button*/) {
    panel::playSfx("click");
    eng::runtime().loadScene(scene);
}
