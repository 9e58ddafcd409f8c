#include "util/radar.h"

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/space3d.h"
#include "engine/types.h"

ENG_REGISTER_COMPONENT(Radar, "Radar") { t.field("target", &Radar::target); }

// The root above the radar; a radar that is a root itself has no one to tell.
void Radar::Setup() {
    if (target) return;
    eng::GameObject* root = gameObject();
    while (root->parent()) root = root->parent();
    if (root != gameObject()) target = root;
}

void Radar::start() {
    Setup();
    if (target) return;
    eng::log::error("No target set, please correct and restart.");
    setEnabled(false);
}

void Radar::onTriggerEnter3D(eng::Collider3D& other) {
    if (eng::GameObject* t = target.get()) t->sendMessage("OnTriggerEnter", other.gameObject());
}

void Radar::onTriggerExit3D(eng::Collider3D& other) {
    if (eng::GameObject* t = target.get()) t->sendMessage("OnTriggerExit", other.gameObject());
}
