// Sections: burst steps; Balloon; SimpleBalloon; TouchHero.
#include "objects/balloons.h"

#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/types.h"
#include "objects/bullets.h"
#include "objects/rockets.h"
#include "objects/triggers.h"
#include "state/game_data.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(Brellora::Balloon, "Balloon") {
    t.message("explode", &Brellora::Balloon::explode);
    t.message("safe", &Brellora::Balloon::safe);
}

ENG_REGISTER_COMPONENT(Brellora::SimpleBalloon, "SimpleBalloon") {
    t.message("explode", &Brellora::SimpleBalloon::explode);
    t.message("safe", &Brellora::SimpleBalloon::safe);
}

ENG_REGISTER_COMPONENT(TouchHero, "TouchHero") {}

namespace Brellora {

// ---------------- burst steps ----------------

namespace {

void fireBurstAnimation(eng::GameObject& g) {
    if (auto* animator = g.getComponent<eng::Animator>()) animator->setTrigger("explode");
}

void playBurstSound() { GameManager::getInstance().playSfx("balloon", "", false); }

// Clears the relative force too, so the given lift is the whole push left on the object. An object
// without a ConstantForce is left as it is.
void setLift(eng::GameObject& g, eng::Vec2 lift) {
    if (auto* force = g.getComponent<eng::ConstantForce>()) {
        force->force = lift;
        force->relativeForce = {};
    }
}

void disableCircle(eng::GameObject& g) {
    if (auto* circle = g.getComponent<eng::CircleCollider>()) circle->setEnabled(false);
}

// Only triggers count here. A solid harmer arrives through onCollisionEnter instead, where harmsAt
// also weighs the speed of the hit.
bool hasHarmingTrigger(const eng::Collider& other) {
    return other.isTrigger() && other.gameObject() && other.gameObject()->getComponent<Harmer>();
}

bool isBullet(const eng::Collider& other) { return other.gameObject() && other.gameObject()->getComponent<Bullet>(); }

}  // namespace

// ---------------- Balloon ----------------

void Balloon::start() {
    // Collects the balloons under the same parent in child order, this one included when it bears
    // the name. That order decides who is whose partner later. Without a parent the list holds
    // only this balloon, so it never finds a partner.
    balloons.clear();
    eng::GameObject* parent = gameObject()->parent();
    if (!parent) {
        balloons.emplace_back(gameObject());
        return;
    }
    for (auto& child : parent->children())
        if (child->name() == "balloon") balloons.emplace_back(child.get());
}

// Tests isSafe but not isExplode; the collision handler and the absorber check for an earlier
// burst before they call. The object stays for kRemoveAfterSec so the animation can show, and
// meanwhile has no lift and no circle collider.
void Balloon::explode() {
    if (isSafe) return;
    isExplode = true;
    eng::GameObject& g = *gameObject();
    fireBurstAnimation(g);
    playBurstSound();
    setLift(g, {});
    disableCircle(g);
    eng::destroy(&g, kRemoveAfterSec);
    EnhanceAnotherBalloon();
}

void Balloon::explodeall() {
    // Neither balloon's safe box counts, and no partner is strengthened.
    isExplode = true;
    // A lone balloon gives a list of one, so the size is checked as well as the limit of two.
    // References to balloons already gone are skipped.
    for (std::size_t i = 0; i < balloons.size() && i < 2; ++i) {
        eng::GameObject* g = balloons[i].get();
        if (!g) continue;
        fireBurstAnimation(*g);
        playBurstSound();
        setLift(*g, {});
        disableCircle(*g);
        eng::destroy(g, kPairRemoveAfterSec);
    }
}

void Balloon::safe(bool _isSafe) { isSafe = _isSafe; }

void Balloon::EnhanceAnotherBalloon() {
    if (balloons.size() < 2) return;
    // The first two are the pair; any later balloon leans on the first.
    eng::GameObject* partner = (balloons[0].get() == gameObject() ? balloons[1] : balloons[0]).get();
    if (!partner) return;
    // A burst partner keeps its zero lift: if A bursts, B gets kPartnerLift; when B bursts next, A
    // is left alone. A partner without a Balloon component passes this test and is lifted.
    if (auto* b = partner->getComponent<Balloon>(); b && b->isExplode) return;
    setLift(*partner, kPartnerLift);
}

void Balloon::onTriggerEnter(eng::Collider& other) {
    if (isExplode || isSafe) return;
    eng::GameObject& g = *gameObject();
    if (isBullet(other)) {
        // A shot leaves the collider on until the balloon goes.
        isExplode = true;
        fireBurstAnimation(g);
        playBurstSound();
        setLift(g, {});
        eng::destroy(&g, kRemoveAfterSec);
        EnhanceAnotherBalloon();
    }
    if (hasHarmingTrigger(other)) {
        // A harmful area bursts it silently.
        isExplode = true;
        fireBurstAnimation(g);
        setLift(g, {});
        disableCircle(g);
        eng::destroy(&g, kRemoveAfterSec);
        EnhanceAnotherBalloon();
    }
}

void Balloon::onCollisionEnter(const eng::Collision& collision) {
    // A safe balloon ignores the hit altogether, even from a harmer with explodeAll. If the struck
    // balloon is not safe, such a harmer takes the partner too, whether or not that one is safe.
    if (isExplode || isSafe || !collision.gameObject) return;
    auto* harmer = collision.gameObject->getComponent<Harmer>();
    if (!harmer || !harmer->harmsAt(collision.relativeVelocity)) return;
    // explodeAll is asked first, so a rocket that has it bursts the pair; a rocket without it does
    // nothing to the balloon here.
    if (harmer->explodeAll) explodeall();
    else if (!collision.gameObject->getComponent<Rocket>()) explode();
}

// ---------------- SimpleBalloon ----------------

void SimpleBalloon::explode() {
    // Unlike Balloon, this one keeps no list of neighbours, so its burst changes no other
    // balloon's lift.
    if (isSafe) return;
    isExplode = true;
    eng::GameObject& g = *gameObject();
    fireBurstAnimation(g);
    setLift(g, {});
    disableCircle(g);
    playBurstSound();
    eng::destroy(&g, kRemoveAfterSec);
}

// Takes no argument and can only switch the protection on, whereas Balloon::safe can also take it
// away.
void SimpleBalloon::safe() { isSafe = true; }

void SimpleBalloon::onTriggerEnter(eng::Collider& other) {
    if (isExplode || isSafe) return;
    if (isBullet(other)) explode();
    if (hasHarmingTrigger(other)) explode();
}

void SimpleBalloon::onCollisionEnter(const eng::Collision& collision) {
    if (isExplode || isSafe || !collision.gameObject) return;
    auto* harmer = collision.gameObject->getComponent<Harmer>();
    if (harmer && harmer->harmsAt(collision.relativeVelocity)) explode();
}

}  // namespace Brellora

// ---------------- TouchHero ----------------

void TouchHero::onPointerDown(const eng::PointerInfo& /*p*/) {
    // While play is locked, for instance under an open panel, a press must not release the hero.
    if (GameData::getInstance().isLock()) return;
    eng::GameObject* group = gameObject()->parent();
    if (!group) return;
    // One press frees all the group's balloons together, so the pair starts to rise at the same
    // moment. Children with other names keep their constraints.
    for (auto& child : group->children())
        if (child->name() == "balloon")
            if (auto* body = child->getComponent<eng::Rigidbody>()) body->clearConstraints();
    // The hand that shows a new player where to press has done its work.
    if (eng::GameObject* finger = eng::runtime().find("finger")) finger->setActive(false);
}
