/*
 * Makes snow by copying one parked model flake at a steady interval. `start` prepares the model
 * and launches the routine, which places, releases and times each copy; `SnowCrisp` removes a
 * flake earlier if it hits something.
 */
#include "objects/snow_clouds.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"

ENG_REGISTER_COMPONENT(Brellora::Cloud, "Cloud") {}
ENG_REGISTER_COMPONENT(Brellora::SnowCrisp, "SnowCrisp") {}

namespace Brellora {

void Cloud::start() {
    cloudSp = getComponent<eng::SpriteRenderer>();
    if (!cloudSp) eng::log::error("Cloud \"" + gameObject()->path() + "\" has no sprite: its snow falls from one point");
    eng::GameObject* model = eng::runtime().instantiateTemplate("snowcrisp");
    if (!model) {
        eng::log::error("Cloud \"" + gameObject()->path() + "\": no flake template \"snowcrisp\"; it does not snow");
        return;
    }
    // Kinematic, so that the parked model does not fall.
    if (auto* body = model->getComponent<eng::Rigidbody>()) body->setKinematic(true);
    model->transform().setPosition(kModelParking);
    snowCrisp = model;
    startRoutine(createCrisp());
}

eng::Routine Cloud::createCrisp() {
    for (;;) {
        co_await eng::waitSeconds(kFlakeIntervalSec);
        eng::GameObject* model = snowCrisp.get();
        if (!model) co_return;
        eng::GameObject* flake = eng::runtime().instantiate(*model, &transform());
        if (!flake) co_return;  // refused, with a line
        // The sprite's own width, not scaled by the cloud's transform.
        const float w = cloudSp ? cloudSp->unscaledSize().x : 0;
        const eng::Vec2 at = transform().position();
        // A sprite 4.8 wide on a cloud at x = 10 gives 4.8 / 2.4 = 2, so flakes start between 8
        // and 12. Without a sprite the band shrinks to the cloud's x.
        const float x = eng::randomRange(at.x - w / kBandDivisor, at.x + w / kBandDivisor);
        flake->transform().setPosition({x, at.y});
        if (auto* body = flake->getComponent<eng::Rigidbody>()) {
            // The copy has to become dynamic before the push, as a kinematic body does not respond
            // to forces.
            body->setKinematic(false);
            body->addForce(kFlakePush);
        }
        eng::destroy(flake, kFlakeLifeSec);
    }
}

void SnowCrisp::onCollisionEnter(const eng::Collision& /*collision*/) { eng::destroy(gameObject()); }

}  // namespace Brellora
