/*
 * Builders pack a change to an object into a TweenState whose closures read the start value and
 * write the eased one, then hand it to the runtime's TweenManager. The returned TweenRef shares
 * that state, so options chained after the builder are in place by the next update. Each update
 * steps the unfinished tweens through delay, start capture, easing and loop handling. Stopping,
 * finishing or losing the target only sets `done`; the entry is erased at the end of an update
 * pass.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/gameobject.h"
#include "engine/runtime.h"

namespace eng {

float evaluateEase(Ease ease, float t) {
    t = clamp01(t);
    const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        // The power alone would give about 0.001 at 0, so the end is pinned for the tween to start
        // exactly at its start value. OutExpo does the same at 1.
        case Ease::InExpo: return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t <= 0 || t >= 1) return t;
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        // Four arcs of one parabola, each shifted so its lowest point lies mid-arc. At t = 0.5 the
        // second applies: t becomes about -0.045, giving 0.0156 + 0.75 = 0.766.
        case Ease::OutBounce: {
            const float n1 = 7.5625f, d1 = 2.75f;
            if (t < 1 / d1) return n1 * t * t;
            if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
            if (t < 2.5 / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
            t -= 2.625f / d1;
            return n1 * t * t + 0.984375f;
        }
        case Ease::OutElastic: {
            if (t <= 0 || t >= 1) return t;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
        }
        // The flash curves go out and come back: they end where they began.
        case Ease::Flash: return std::sin(t * kPi);
        case Ease::InFlash: return std::pow(std::sin(t * kPi), 2.0f);
        // sin(pi) in floats is a hair below zero: its root would be NaN at the end.
        case Ease::OutFlash: return std::sqrt(std::max(0.0f, std::sin(t * kPi)));
        case Ease::InOutFlash: return (1 - std::cos(2 * kPi * t)) / 2;
    }
    // Reached only by a value outside the enumerators, which then eases linearly.
    return t;
}

// ---------------- TweenRef ----------------

TweenRef& TweenRef::ease(Ease e) {
    // An empty handle ignores every setter, so a chain needs no null check.
    if (s_) s_->easing = e;
    return *this;
}
TweenRef& TweenRef::ignoreTimeScale(bool on) {
    if (s_) s_->unscaled = on;
    return *this;
}
TweenRef& TweenRef::delay(double seconds) {
    // Setting this on a tween already under way holds it again for that long, as each step uses up
    // the delay first.
    if (s_) s_->delay = seconds;
    return *this;
}
TweenRef& TweenRef::loops(int count, bool yoyo) {
    if (s_) {
        // A yoyo counts each direction as one loop: loops(2, true) goes out and back once. A count
        // of 0 still plays one pass, and a negative one never runs out.
        s_->loops = count;
        s_->yoyo = yoyo;
    }
    return *this;
}
TweenRef& TweenRef::onUpdate(std::function<void(float)> fn) {
    if (s_) s_->update = std::move(fn);
    return *this;
}
TweenRef& TweenRef::onComplete(std::function<void()> fn) {
    if (s_) s_->complete = std::move(fn);
    return *this;
}
bool TweenRef::isRunning() const { return s_ && !s_->done; }
void TweenRef::stop() {
    if (s_) s_->done = true;
}

// ---------------- TweenManager ----------------

TweenRef TweenManager::add(std::shared_ptr<TweenState> s) {
    // Ids start at 1, leaving 0 for an empty TweenRef. Manager and handle share ownership, so the
    // handle can still be queried after the entry is erased.
    s->id = nextId_++;
    tweens_.push_back(s);
    return TweenRef(std::move(s));
}

namespace {
// Advances one tween; returns true when it has finished and should call its completion.
bool stepTween(TweenState& t, double dt) {
    if (t.delay > 0) {
        t.delay -= dt;
        if (t.delay > 0) return false;
        // Time beyond the delay goes to the motion: a 0.05 s delay with 0.02 s frames ends in the
        // third frame with 0.01 s left to play.
        dt = -t.delay;
        t.delay = 0;
    }
    // Start values are captured after the delay, so changes made to the object while waiting
    // count.
    if (!t.begun) {
        t.begun = true;
        if (t.begin) t.begin();
    }
    t.elapsed += dt;
    // A zero duration finishes on its first step at fraction 1, without dividing by zero.
    bool finishedLoop = t.duration <= 0 || t.elapsed >= t.duration;
    float fraction = t.duration <= 0 ? 1.0f : static_cast<float>(std::min(t.elapsed / t.duration, 1.0));
    // The way back runs the same curve in reverse: with OutQuad, a quarter into it the curve is
    // read at 0.75, giving 0.9375.
    float eased = evaluateEase(t.easing, t.forward ? fraction : 1 - fraction);
    if (t.apply) t.apply(eased);
    if (t.update) t.update(eased);
    if (!finishedLoop) return false;
    if (t.loops > 0) --t.loops;
    if (t.loops == 0) return true;
    // The excess carries into the next loop so the rhythm does not drift: 0.52 s into a 0.5 s loop
    // restarts at 0.02 s. One step counts at most one loop.
    t.elapsed = t.duration > 0 ? std::fmod(t.elapsed, t.duration) : 0;
    if (t.yoyo) t.forward = !t.forward;
    return false;
}
}  // namespace

void TweenManager::update(double scaledSec, double unscaledSec) {
    // Tweens added by call-backs during this pass wait for the next frame.
    std::vector<std::shared_ptr<TweenState>> now = tweens_;
    // The copied pointers also keep each state alive should a call-back clear the manager.
    for (auto& t : now) {
        if (t->done) continue;
        // `hasTarget` tells a target that has gone from a tween that never had one. The former
        // ends without its completion call-back.
        if (t->hasTarget && !t->target) {
            t->done = true;
            continue;
        }
        if (stepTween(*t, t->unscaled ? unscaledSec : scaledSec)) {
            // Marked before the call-back, so isRunning() is already false inside it.
            t->done = true;
            if (t->complete) t->complete();
        }
    }
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& t) { return t->done; }), tweens_.end());
}

void TweenManager::stopAll(GameObject* target) {
    // Only flags are set, so a call-back may call this during update() without disturbing the
    // list. Tweens without an owner are untouched.
    for (auto& t : tweens_)
        if (t->hasTarget && t->target.get() == target) t->done = true;
}

// ---------------- builders ----------------

namespace tween {
namespace {
std::shared_ptr<TweenState> make(GameObject* g, double seconds) {
    auto s = std::make_shared<TweenState>();
    s->target = Ref<GameObject>(g);
    s->hasTarget = true;
    s->duration = seconds;
    return s;
}

// A tween between a start value read when it begins and a fixed end value.
template <class V>
TweenRef between(GameObject* g, double seconds, std::function<V()> read, std::function<void(V)> write, V to) {
    auto s = make(g, seconds);
    // Shared, because `begin` and `apply` are separate closures: a plain captured value would give
    // each its own copy, and `apply` would never see the captured start.
    auto from = std::make_shared<V>();
    Ref<GameObject> ref(g);
    s->begin = [read, from, ref] {
        if (ref) *from = read();
    };
    s->apply = [write, from, to, ref](float e) {
        if (ref) write(lerp(*from, to, e));
    };
    return runtime().tweens().add(s);
}
}  // namespace

TweenRef moveLocal(GameObject* g, Vec2 to, double seconds) {
    // `g` must not be null, as its transform is taken at once. The closures hold a bare pointer,
    // which between() guards by testing its Ref before each use.
    Transform* t = &g->transform();
    return between<Vec2>(g, seconds, [t] { return t->localPosition(); }, [t](Vec2 v) { t->setLocalPosition(v); }, to);
}
TweenRef moveLocalX(GameObject* g, float to, double seconds) {
    Transform* t = &g->transform();
    // The other axis is read afresh at every write, so an X and a Y tween can run together on one
    // object.
    return between<float>(g, seconds, [t] { return t->localPosition().x; },
                          [t](float v) { t->setLocalPosition({v, t->localPosition().y}); }, to);
}
TweenRef moveLocalY(GameObject* g, float to, double seconds) {
    Transform* t = &g->transform();
    return between<float>(g, seconds, [t] { return t->localPosition().y; },
                          [t](float v) { t->setLocalPosition({t->localPosition().x, v}); }, to);
}
TweenRef move(GameObject* g, Vec2 to, double seconds) {
    Transform* t = &g->transform();
    return between<Vec2>(g, seconds, [t] { return t->position(); }, [t](Vec2 v) { t->setPosition(v); }, to);
}
TweenRef moveX(GameObject* g, float to, double seconds) {
    Transform* t = &g->transform();
    return between<float>(g, seconds, [t] { return t->position().x; },
                          [t](float v) { t->setPosition({v, t->position().y}); }, to);
}
TweenRef moveY(GameObject* g, float to, double seconds) {
    Transform* t = &g->transform();
    return between<float>(g, seconds, [t] { return t->position().y; },
                          [t](float v) { t->setPosition({t->position().x, v}); }, to);
}
TweenRef rotateLocal(GameObject* g, float to, double seconds) {
    Transform* t = &g->transform();
    return between<float>(g, seconds, [t] { return t->localRotation(); }, [t](float v) { t->setLocalRotation(v); }, to);
}
TweenRef scale(GameObject* g, Vec2 to, double seconds) {
    Transform* t = &g->transform();
    return between<Vec2>(g, seconds, [t] { return t->localScale(); }, [t](Vec2 v) { t->setLocalScale(v); }, to);
}

TweenRef fade(GameObject* g, float toAlpha, double seconds) {
    // The components are looked up on every step, so no pointer to one is kept between frames.
    auto targets = [g] {
        std::vector<ColorTarget*> out;
        for (auto& c : g->components())
            if (auto* ct = dynamic_cast<ColorTarget*>(c.get())) out.push_back(ct);
        return out;
    };
    return between<float>(g, seconds,
                          [targets] {
                              auto t = targets();
                              // The first component's alpha is the start for all: with alphas 1
                              // and 0.5, the second follows the first's fade from 1. Without any
                              // component the 1 is unused, as nothing is written.
                              return t.empty() ? 1.0f : t.front()->color().a;
                          },
                          [targets](float a) {
                              for (auto* ct : targets()) {
                                  Color c = ct->color();
                                  c.a = a;
                                  ct->setColor(c);
                              }
                          },
                          toAlpha);
}

TweenRef value(GameObject* owner, float from, float to, double seconds, std::function<void(float)> onValue) {
    auto s = std::make_shared<TweenState>();
    s->duration = seconds;
    // With a null owner nothing ends the tween early except a stop or a clear, so whatever
    // `onValue` captures must last as long as the tween.
    if (owner) {
        s->target = Ref<GameObject>(owner);
        s->hasTarget = true;
    }
    s->apply = [from, to, onValue](float e) {
        if (onValue) onValue(lerp(from, to, e));
    };
    return runtime().tweens().add(s);
}

void stopAll(GameObject* g) { runtime().tweens().stopAll(g); }
}  // namespace tween

}  // namespace eng
