// Sections: goal and fail; stop; safe box; harmer; explosive; pressable item; hero.
#include "objects/triggers.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "engine/types.h"
#include "level/main_script.h"
#include "objects/balloons.h"
#include "state/game_data.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(WinTrigger, "WinTrigger") {}
ENG_REGISTER_COMPONENT(Brellora::FailTrigger, "FailTrigger") {}
ENG_REGISTER_COMPONENT(Brellora::StopTrigger, "StopTrigger") {}
ENG_REGISTER_COMPONENT(Brellora::Safebox, "Safebox") {}
ENG_REGISTER_COMPONENT(Brellora::Harmer, "Harmer") {
    t.field("harmForce", &Brellora::Harmer::harmForce);
    t.field("explodeAll", &Brellora::Harmer::explodeAll);
    t.field("harmtype", &Brellora::Harmer::harmtype);
}
ENG_REGISTER_COMPONENT(Brellora::Exlosive, "Exlosive") { t.message("explode", &Brellora::Exlosive::explode); }
ENG_REGISTER_COMPONENT(Brellora::TouchableItem, "TouchableItem") {}
ENG_REGISTER_COMPONENT(Brellora::Hero, "Hero") {}

namespace {

// The goal and fail triggers go by this object name, so the hero's balloons can pass through
// without ending the level. Renaming the torso in a level would make both triggers ignore it.
bool isTorso(const eng::Collider& c) { return c.gameObject() && c.gameObject()->name() == "torso"; }

// May return null after the warning. The triggers then skip the report but still remove
// themselves.
MainScript* levelController(const char* who) {
    MainScript* main = GameData::getInstance().main.get();
    if (!main) eng::log::warn(std::string(who) + ": this scene has no level controller to report to");
    return main;
}

// Accepts a null object and one without an Animator; both are passed over.
void fireAnimation(eng::GameObject* g, const std::string& trigger) {
    if (auto* animator = g ? g->getComponent<eng::Animator>() : nullptr) animator->setTrigger(trigger);
}

}  // namespace

// ---------------- goal and fail ----------------

void WinTrigger::onTriggerEnter(eng::Collider& other) {
    // The trigger can still be touched while its removal is pending, and without this test a
    // second contact would report the win again.
    if (!isTorso(other) || gameObject()->removalPending()) return;
    if (MainScript* main = levelController("WinTrigger")) main->gameWin(false);
    // A win the controller took holds the hero in the goal.
    eng::GameObject* group = other.gameObject()->parent();
    // The Hero component sits on the torso's parent, not on the torso that touched the goal.
    auto* hero = group ? group->getComponent<Brellora::Hero>() : nullptr;
    // If the run has already failed, the hero is not held in the goal.
    if (hero && !GameData::getInstance().isFail) {
        auto* gate = getComponent<eng::Collider>();
        // The centre of the gate is its collider's offset taken into world space; without a
        // collider the object's own position stands in.
        hero->arrive(gate ? gameObject()->transform().transformPoint(gate->offset()) : gameObject()->transform().position());
    }
    eng::destroy(gameObject());
}

namespace Brellora {

void FailTrigger::onTriggerEnter(eng::Collider& other) {
    if (!isTorso(other) || gameObject()->removalPending()) return;
    if (MainScript* main = levelController("FailTrigger")) main->gameFailed();
    eng::destroy(gameObject());
}

// ---------------- stop ----------------

void StopTrigger::onTriggerEnter(eng::Collider& other) {
    eng::GameObject* g = other.gameObject();
    // Matched by object name, so a balloon called anything else passes through.
    if (!g || g->name() != "balloon") return;
    if (auto* body = g->getComponent<eng::Rigidbody>()) {
        // The balloon stops rising but may still drift sideways and turn.
        body->setFreezePositionX(false);
        body->setFreezePositionY(true);
        body->setFreezeRotation(false);
    }
    eng::destroy(gameObject(), kRemoveAfterSec);  // the first contact's removal comes first
}

// ---------------- safe box ----------------

void Safebox::onTriggerEnter(eng::Collider& other) {
    // Sent to whatever enters, with true on entry and false on exit; what it means is up to the
    // receiver.
    if (eng::GameObject* g = other.gameObject()) g->sendMessage("safe", true);
}

void Safebox::onTriggerExit(eng::Collider& other) {
    if (eng::GameObject* g = other.gameObject()) g->sendMessage("safe", false);
}

// ---------------- explosive ----------------

void Exlosive::onCollisionEnter(const eng::Collision& collision) {
    if (isExplode) return;
    eng::GameObject* other = collision.gameObject;
    // The harmer is looked for on the collision's object, the balloon on the object of the
    // collider that was hit, which may be a different one.
    eng::GameObject* otherCollider = collision.collider ? collision.collider->gameObject() : other;
    if (!other) return;
    // When there is a harmer, the speed of the hit alone decides, even if the other object is a
    // balloon too.
    if (auto* harmer = other->getComponent<Harmer>()) {
        if (!harmer->harmsAt(collision.relativeVelocity)) return;
    } else if (!otherCollider || (!otherCollider->getComponent<Balloon>() && !otherCollider->getComponent<SimpleBalloon>())) {
        return;  // a balloon sets it off at any speed; nothing else without a harmer does
    }
    // Exploding first sets `isExplode`, so an "explode" that comes back from the other object has
    // no effect.
    explode();
    if (otherCollider) otherCollider->sendMessage("explode");
}

void Exlosive::explode() {
    if (isExplode) return;
    isExplode = true;
    fireAnimation(gameObject(), "explode");
    GameManager::getInstance().playSfx("explosion", "", false);
    // The delay leaves the object in place for its animation. `isExplode` keeps contacts and
    // messages from setting it off again meanwhile.
    eng::destroy(gameObject(), kRemoveAfterSec);
}

// ---------------- pressable item ----------------

void TouchableItem::onPointerDown(const eng::PointerInfo& /*p*/) {
    fireAnimation(gameObject(), "explode");
    // Without its box the item takes no further press through it while it waits to be removed.
    if (auto* box = getComponent<eng::BoxCollider>()) box->setEnabled(false);
    eng::destroy(gameObject(), kRemoveAfterSec);
}

// ---------------- hero ----------------

void Hero::start() {
    // The group object stays where it was placed; its torso is what flies.
    eng::Transform* t = gameObject()->transform().find("torso");
    // Without a child "torso" the object itself is treated as the body.
    torso = t ? &t->gameObject() : gameObject();
    // Lets `update` tell a torso that was removed during play from one that never existed.
    hadTorso = t != nullptr;
    // A hero placed without balloons can never count as stranded, since there was nothing to lose.
    hadBalloons = hasBalloonLeft();
}

// Looks at direct children only. A burst balloon does not count, even while its object is still
// there.
bool Hero::hasBalloonLeft() const {
    for (auto& child : gameObject()->children()) {
        if (auto* b = child->getComponent<Balloon>(); b && !b->burst()) return true;
        if (auto* b = child->getComponent<SimpleBalloon>(); b && !b->burst()) return true;
    }
    return false;
}

bool Hero::strandedWithoutBalloons() {
    eng::GameObject* body = torso.get();
    auto* rb = body ? body->getComponent<eng::Rigidbody>() : nullptr;
    // One frame of movement, or one balloon left, resets the clock, so the hero must be still for
    // `kStillSec` without a break. This spares a hero who is slow only for a moment, as at the top
    // of an arc.
    if (!hadBalloons || !rb || hasBalloonLeft() || rb->velocity().length() > kStillSpeed) {
        stillFor = 0;
        return false;
    }
    stillFor += eng::Time::deltaTime();
    return stillFor >= kStillSec;
}

void Hero::arrive(eng::Vec2 gateCentre) {
    eng::GameObject* body = torso.get();
    if (!body) return;
    // The torso's collider (its body and head) is centred in the gate.
    auto* box = body->getComponent<eng::BoxCollider>();
    // Solves position + offset = gate centre for the position: a gate at (4, 3) and an offset of
    // (0, 0.5) give a rest point of (4, 2.5).
    restAt = gateCentre - (box ? box->offset() : eng::Vec2{});
    isCaught = true;
}

void Hero::fixedUpdate() {
    if (!isCaught) return;
    eng::GameObject* body = torso.get();
    auto* rb = body ? body->getComponent<eng::Rigidbody>() : nullptr;
    if (!rb) return;
    // The speed is proportional to the distance left, so the torso slows as it nears the rest
    // point instead of overshooting on a fixed speed.
    eng::Vec2 v = (restAt - rb->position()) * kCatchRate;
    // Scaling the whole vector caps the speed and keeps the direction.
    if (v.length() > kCatchMaxSpeed) v = v * (kCatchMaxSpeed / v.length());
    rb->setVelocity(v);
    // Each physics step keeps 80% of the spin: 10 falls to 8, then to 6.4.
    rb->setAngularVelocity(rb->angularVelocity() * 0.8f);
}

void Hero::update() {
    eng::GameObject* body = torso.get();
    // The reference is empty once the torso is gone, which counts as a loss only if there was one
    // at the start.
    const bool swallowed = !body && hadTorso;
    // Called every frame, outside the condition below, because it also runs the stillness clock.
    const bool stranded = strandedWithoutBalloons();
    // Three things lose the level: a vanished torso, a stranded hero, or a body that has flown
    // above `kLostAboveY`.
    if (!swallowed && !stranded && (!body || body->transform().position().y <= kLostAboveY)) return;
    GameData& gd = GameData::getInstance();
    // A reported win (locked, waiting for its panel) or an open panel is left alone.
    if (gd.isWin || gd.isFail || gd.isLock()) return;
    // The controller is fetched without a warning here, as this line can be reached every frame.
    if (MainScript* main = gd.main.get()) main->gameFailed();
}

}  // namespace Brellora
