// Sections: registration; targets; flight; death; buzz.
#include "objects/bees.h"

#include <string>

#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/types.h"
#include "objects/triggers.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(Brellora::Bee, "Bee") { t.message("explode", &Brellora::Bee::explode); }

namespace Brellora {

namespace {
constexpr const char* kBuzzSound = "bee";
constexpr const char* kDeathSound = "hit";

// Each bee's buzz is its own looping effect, so one bee's death silences only itself.
std::string nextBuzzId() {
    static int count = 0;
    return std::to_string(++count);
}
}  // namespace

// ---------------- targets ----------------

void Bee::start() {
    eng::GameObject* group = eng::find("hero");
    hero = group;
    balloons.clear();
    if (!group) {
        eng::log::warn("Bee \"" + gameObject()->path() + "\": the scene has no \"hero\" to chase; the bee hovers");
    } else {
        for (auto& child : group->children()) balloons.emplace_back(child.get());
        eng::Transform* t = group->transform().find("torso");
        torso = t ? &t->gameObject() : nullptr;
    }
    target_ = transform().position();
    startBuzz();
}

// The position of target `index`, or the torso's once that target is gone. With the whole
// hero gone (swallowed), the bee keeps to its last target.
eng::Vec2 Bee::targetPosition(std::size_t index) const {
    if (index < balloons.size())
        if (eng::GameObject* g = balloons[index].get()) return g->transform().position();
    if (eng::GameObject* t = torso.get()) return t->transform().position();
    return target_;
}

eng::Vec2 Bee::chooseTarget() {
    eng::Vec2 p0 = targetPosition(0), p1 = targetPosition(1);
    eng::Vec2 goal = eng::randomRangeInt(0, 10) < 5 ? p0 : p1;
    if (++rndFly >= kCycleSteps) {
        rndFly = 0;
    } else if (rndFly >= kFirstRandomStep) {
        goal = {static_cast<float>(eng::randomRangeInt(kRandomMin, kRandomMax + 1)),
                static_cast<float>(eng::randomRangeInt(kRandomMin, kRandomMax + 1))};
    }
    return goal;
}

// ---------------- flight ----------------

void Bee::fixedUpdate() {
    if (isExplode) {
        restWhenOutOfView();
        return;
    }
    if (!hero) return;
    target_ = chooseTarget();
    faceTorso();
    steerTowards(target_);
    if (auto* animator = getComponent<eng::Animator>()) animator->setFloat(kWingsFloat, 1);
}

void Bee::faceTorso() {
    eng::GameObject* t = torso.get();
    auto* sprite = getComponent<eng::SpriteRenderer>();
    if (!t || !sprite) return;
    sprite->flipX = transform().position().x >= t->transform().position().x;
}

void Bee::steerTowards(eng::Vec2 goal) {
    auto* thrust = getComponent<eng::ConstantForce>();
    if (!thrust) return;
    // A little jitter, so a swarm does not fly as one.
    eng::Vec2 jitter{static_cast<float>(eng::randomRangeInt(-1, 1)), static_cast<float>(eng::randomRangeInt(-1, 1))};
    eng::Vec2 from = transform().position() + jitter;
    thrust->force = (goal - from).normalized() * kThrust;
}

// ---------------- death ----------------

void Bee::onCollisionEnter(const eng::Collision& collision) {
    if (isExplode || !collision.gameObject) return;
    eng::GameObject* other = collision.gameObject;
    auto* harmer = other->getComponent<Harmer>();
    if (!harmer || other->getComponent<Bee>()) return;  // bees do not harm one another
    if (!harmer->harmsAt(collision.relativeVelocity)) return;
    explode();
    other->sendMessage("explode");
}

// Every "explode" turns the bee over again; only the first one kills it.
void Bee::explode() {
    eng::GameObject& g = *gameObject();
    if (auto* circle = g.getComponent<eng::CircleCollider>()) circle->setTrigger(true);
    if (auto* sprite = g.getComponent<eng::SpriteRenderer>()) sprite->tint = eng::Color::black(sprite->tint.a);
    if (auto* animator = g.getComponent<eng::Animator>()) {
        animator->setFloat(kWingsFloat, 0);
        animator->setTrigger("die");
    }
    if (auto* thrust = g.getComponent<eng::ConstantForce>()) thrust->setEnabled(false);
    if (auto* body = g.getComponent<eng::Rigidbody>()) body->setGravityScale(1);
    transform().setLocalRotation(transform().localRotation() + 180);
    if (!isExplode) GameManager::getInstance().playSfx(kDeathSound, "", false);
    isExplode = true;
    if (auto* harmer = g.getComponent<Harmer>()) eng::destroy(harmer);
    stopBuzz();
}

// A dead bee falls until it is out of sight, then costs the physics step nothing more.
void Bee::restWhenOutOfView() {
    auto* body = getComponent<eng::Rigidbody>();
    if (!body || !body->simulated()) return;
    const eng::Camera* camera = eng::Camera::main();
    const float viewBottom = camera ? camera->transform().position().y - camera->orthographicSize : -9.0f;
    if (transform().position().y > viewBottom - kRestBelowView) return;
    body->setVelocity({0, 0});
    body->setSimulated(false);
}

// ---------------- buzz ----------------

void Bee::startBuzz() {
    const std::string id = nextBuzzId();
    buzzKey_ = kBuzzSound + id;
    if (eng::AudioSource* source = GameManager::getInstance().playSfx(kBuzzSound, id, true)) buzz_ = source;
}

void Bee::stopBuzz() {
    if (buzz_) GameManager::getInstance().stopSfx(buzz_, buzzKey_);
    buzz_.reset();
}

void Bee::onDestroy() { stopBuzz(); }

}  // namespace Brellora
