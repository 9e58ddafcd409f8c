#pragma once
// Tweens: move, rotate, scale, fade and run values over a duration with an easing curve,
// in game time or ignoring the time scale, with update and completion call-backs.
//
//   eng::tween::moveLocalY(panel, 40, 1.0).ease(eng::Ease::OutExpo).ignoreTimeScale()
//       .onComplete([this] { OnShowCompleted(); });
//
// A tween ends with its target object; stopping it skips the completion.
#include <functional>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace eng {

class GameObject;

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InBack, OutBack, InOutBack,
    OutBounce, OutElastic,
    // A smooth there-and-back: 0 → 1 → 0 over the duration (a swinging motion).
    Flash, InFlash, OutFlash, InOutFlash,
};

float evaluateEase(Ease ease, float t);

// Colour-carrying components (sprites, images, labels) expose it for fades.
class ColorTarget {
public:
    virtual ~ColorTarget() = default;
    virtual Color color() const = 0;
    virtual void setColor(Color c) = 0;
};

struct TweenState {
    std::uint64_t id = 0;
    Ref<GameObject> target;
    bool hasTarget = false;
    double duration = 0, elapsed = 0, delay = 0;
    Ease easing = Ease::OutExpo;
    bool unscaled = false;
    int loops = 1;  // -1: forever
    bool yoyo = false;
    bool forward = true;
    bool begun = false;
    bool done = false;
    std::function<void()> begin;               // captures start values on the first step
    std::function<void(float eased)> apply;     // sets the target at an eased fraction
    std::function<void(float value)> update;    // value tweens' per-step call-back
    std::function<void()> complete;
};

class TweenRef {
public:
    TweenRef() = default;
    explicit TweenRef(std::shared_ptr<TweenState> s) : s_(std::move(s)) {}
    TweenRef& ease(Ease e);
    TweenRef& ignoreTimeScale(bool on = true);
    TweenRef& delay(double seconds);
    TweenRef& loops(int count, bool yoyo = false);
    TweenRef& onUpdate(std::function<void(float)> fn);
    TweenRef& onComplete(std::function<void()> fn);
    bool isRunning() const;
    void stop();
    std::uint64_t id() const { return s_ ? s_->id : 0; }

private:
    std::shared_ptr<TweenState> s_;
};

class TweenManager {
public:
    TweenRef add(std::shared_ptr<TweenState> s);
    void update(double scaledSec, double unscaledSec);
    void stopAll(GameObject* target);
    void clear() { tweens_.clear(); }
    std::size_t count() const { return tweens_.size(); }

private:
    std::vector<std::shared_ptr<TweenState>> tweens_;
    std::uint64_t nextId_ = 1;
};

namespace tween {
TweenRef moveLocal(GameObject* g, Vec2 to, double seconds);
TweenRef moveLocalX(GameObject* g, float to, double seconds);
TweenRef moveLocalY(GameObject* g, float to, double seconds);
TweenRef move(GameObject* g, Vec2 worldTo, double seconds);
TweenRef moveX(GameObject* g, float worldTo, double seconds);
TweenRef moveY(GameObject* g, float worldTo, double seconds);
TweenRef rotateLocal(GameObject* g, float toDegrees, double seconds);
TweenRef scale(GameObject* g, Vec2 to, double seconds);
// Fades the alpha of every colour-carrying component of the object.
TweenRef fade(GameObject* g, float toAlpha, double seconds);
// Runs a value from `from` to `to`, calling `onValue` every step; `owner` (may be null)
// ends the tween when it is removed.
TweenRef value(GameObject* owner, float from, float to, double seconds, std::function<void(float)> onValue);
void stopAll(GameObject* g);
}  // namespace tween

}  // namespace eng
