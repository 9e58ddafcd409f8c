/*
 * Relays a volume's trigger notices to another object as named messages, and provides a receiver
 * that counts and announces them. Radar settles its target in start(), and both trigger callbacks
 * send through it. On the other side RadarReadout adjusts inside_ and passes its sentence to
 * show() for the label and the sound.
 */
#include "util/radar.h"

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/space3d.h"
#include "engine/types.h"
#include "state/game_manager.h"
#include "state/music_script.h"

ENG_REGISTER_COMPONENT(Radar, "Radar") { t.field("target", &Radar::target); }

// The root above the radar; a radar that is a root itself has no one to tell.
void Radar::Setup() {
    // A target set in the scene wins over the climb to the root.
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
    // The target is resolved at each notice, and a null result drops the notice.
    if (eng::GameObject* t = target.get()) t->sendMessage("OnTriggerEnter", other.gameObject());
}

void Radar::onTriggerExit3D(eng::Collider3D& other) {
    if (eng::GameObject* t = target.get()) t->sendMessage("OnTriggerExit", other.gameObject());
}

// ---------------- RadarReadout ----------------

ENG_REGISTER_COMPONENT(RadarReadout, "RadarReadout") {
    t.field("label", &RadarReadout::label);
    // These names must match the strings Radar sends, or its notices would not reach the methods.
    t.message("OnTriggerEnter", &RadarReadout::OnTriggerEnter);
    t.message("OnTriggerExit", &RadarReadout::OnTriggerExit);
}

// show() plays a click, which needs the audio player.
void RadarReadout::awake() { musicScript::ensurePlayer(); }

void RadarReadout::show(const std::string& text) {
    if (eng::Text* t = label.get()) t->text = text;
    GameManager::getInstance().playSfx("click", "", false);
}

void RadarReadout::OnTriggerEnter(eng::GameObject* other) {
    ++inside_;
    show((other ? other->name() : std::string("something")) + " is inside " + gameObject()->name());
}

void RadarReadout::OnTriggerExit(eng::GameObject* other) {
    // An exit without a counted entry leaves the count at 0 instead of taking it negative.
    if (inside_ > 0) --inside_;
    show((other ? other->name() : std::string("something")) + " left " + gameObject()->name());
}
