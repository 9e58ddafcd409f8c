// The animator: clip data read from scenes, triggers, floats and the clip motions.
// Sections: registration; clip data; animator.
#include "engine/animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/gameobject.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/types.h"
#include "engine/ui.h"

namespace eng {

// ---------------- registration ----------------

ENG_REGISTER_COMPONENT(Animator, "Animator") {
    // Plays a list of clips on one object: update() advances the clips once a frame, and step()
    // turns a clip's clock into a scale, rotation, position, colour or sprite. Progress is kept in
    // states_, matched to clips by index, so the two are brought to the same size before use.
    // setTrigger() restarts clips through begin(), while setFloat() only stores a value that
    // weightOf() looks up at the next step. Clip data is checked as it loads, and a mistake is
    // reported without stopping the rest from being read.
    t.field("clips", &Animator::clips);
    t.field("unscaledTime", &Animator::unscaledTime);
    t.message("setTrigger", &Animator::setTrigger);
}

// ---------------- clip data ----------------

namespace {
const std::set<std::string> kKinds = {"scaleFade", "spin", "bob", "pulse", "frames"};

// Returns true only when `out` was written; a missing key or an unusable number leaves the
// caller's default in place.
bool readNumber(const Json& j, const char* key, float& out, FieldLoader& loader) {
    if (!j.contains(key)) return false;
    auto v = floatFromJson(j[key]);
    if (!v) {
        loader.error(std::string("clip \"") + key + "\" " + kFloatRangeError);
        return false;
    }
    out = *v;
    return true;
}

bool readString(const Json& j, const char* key, std::string& out, FieldLoader& loader) {
    if (!j.contains(key)) return false;
    if (!j[key].is_string()) {
        loader.error(std::string("clip \"") + key + "\" expects a string");
        return false;
    }
    out = j[key].get<std::string>();
    return true;
}
}  // namespace

void Animator::Clip::fromJson(const Json& j, FieldLoader& loader) {
    static const std::set<std::string> keys = {"trigger", "float", "kind", "seconds", "amount",
                                               "toScale", "degreesPerSec", "height", "frames"};
    for (auto& [k, v] : j.items())
        if (!keys.count(k)) loader.error("clip: unknown key \"" + k + "\"");
    readString(j, "trigger", trigger, loader);
    readString(j, "float", floatParam, loader);
    if (!readString(j, "kind", kind, loader)) loader.error("clip: needs a \"kind\"");
    else if (!kKinds.count(kind))
        loader.error("clip: unknown kind \"" + kind + "\" (scaleFade, spin, bob, pulse or frames)");
    readNumber(j, "seconds", seconds, loader);
    readNumber(j, "amount", amount, loader);
    // The three names below share `amount` with the plain key, and the last one present wins:
    // "amount": 2 with "height": 0.2 ends as 0.2.
    readNumber(j, "toScale", amount, loader);
    readNumber(j, "degreesPerSec", amount, loader);
    readNumber(j, "height", amount, loader);
    if (j.contains("frames")) {
        const Json& f = j["frames"];
        bool ok = f.is_array() && std::all_of(f.begin(), f.end(), [](const Json& e) { return e.is_string(); });
        if (ok) frames = f.get<std::vector<std::string>>();
        else loader.error("clip \"frames\" expects a list of sprite names");
    }
    // Tested after both keys are read, so it also catches a list that was refused above.
    if (kind == "frames" && frames.empty()) loader.error("clip: kind \"frames\" needs a list \"frames\"");
    if (!trigger.empty() && !floatParam.empty()) loader.error("clip: give a \"trigger\" or a \"float\", not both");
}

// ---------------- animator ----------------

namespace {
std::vector<ColorTarget*> colorTargets(GameObject& g) {
    std::vector<ColorTarget*> out;
    std::vector<Component*> all;
    for (auto* c : g.getComponentsInChildren<Component>(true)) all.push_back(c);
    // ColorTarget is looked for by a cast on each component, so one object can add several
    // entries. The order matters: begin() and step() pair colours with saved alphas by position in
    // this list.
    for (auto* c : all)
        if (auto* ct = dynamic_cast<ColorTarget*>(c)) out.push_back(ct);
    return out;
}
}  // namespace

void Animator::setTrigger(const std::string& name) {
    // A trigger may arrive before the first update() or after clips were added, so the states are
    // sized here too.
    states_.resize(clips.size());
    // Every clip with this name starts, and one already running goes back to time zero. An empty
    // name starts nothing.
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (!clips[i].trigger.empty() && clips[i].trigger == name) begin(clips[i], states_[i]);
}

void Animator::setFloat(const std::string& name, float value) { floats_[name] = value; }

float Animator::getFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::begin(const Clip& clip, ClipState& s) {
    s.running = true;
    // `applied` is deliberately not reset here: a bob or pulse restarted midway still has to take
    // its last offset or factor back out.
    s.finished = false;
    s.elapsed = 0;
    s.phase = 0;
    if (clip.kind == "scaleFade") {
        // The burst scales and fades from these saved values each frame, so rounding and repeated
        // multiplication don't build up.
        s.baseScale = transform().localScale();
        s.baseAlpha.clear();
        for (auto* ct : colorTargets(*gameObject())) s.baseAlpha.push_back(ct->color().a);
    }
}

// The weight is the float's value, or 1 or 0 for a triggered clip that runs or rests, or a
// constant 1 for a clip with neither.
float Animator::weightOf(const Clip& clip, const ClipState& s) const {
    if (!clip.floatParam.empty()) return getFloat(clip.floatParam);
    if (!clip.trigger.empty()) return s.running ? 1.0f : 0.0f;
    return 1.0f;
}

void Animator::update() {
    float dt = static_cast<float>(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    states_.resize(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const Clip& clip = clips[i];
        ClipState& s = states_[i];
        // Clips without a trigger or float start by themselves, a burst only once.
        if (clip.trigger.empty() && clip.floatParam.empty() && !s.running && !s.finished) begin(clip, s);
        step(clip, s, dt);
    }
}

void Animator::step(const Clip& clip, ClipState& s, float dt) {
    Transform& tr = transform();
    float w = weightOf(clip, s);
    // Keeps the divisions below away from zero when `seconds` is 0 or negative.
    float period = std::max(clip.seconds, 1e-3f);
    if (s.running) s.elapsed += dt;
    // `elapsed` is plain running time and decides when a run ends; `phase` is scaled by the weight
    // and drives the motion. With a float of 0.5, a 0.1 s frame moves the phase by 0.05 s, and a
    // float of 0 freezes it.
    s.phase += dt * w;
    if (clip.kind == "scaleFade") {
        if (!s.running) return;
        float t = clamp01(s.elapsed / period);
        // burstGrowth scales only the growth beyond 1: with `amount` 2 and burstGrowth 0.5 the
        // burst ends at 1.5 times its size, and the fade is unaffected.
        float grow = lerp(1.0f, 1.0f + (clip.amount - 1.0f) * burstGrowth, evaluateEase(Ease::OutQuad, t));
        tr.setLocalScale(s.baseScale * grow);
        auto targets = colorTargets(*gameObject());
        // Both sizes are checked because children may come or go during the burst.
        for (std::size_t k = 0; k < targets.size() && k < s.baseAlpha.size(); ++k) {
            Color c = targets[k]->color();
            c.a = s.baseAlpha[k] * (1 - t);
            targets[k]->setColor(c);
        }
        if (t >= 1) s.running = false, s.finished = true;
        return;
    }
    if (clip.kind == "spin") {
        // At 360 degrees a second, a weight of 0.5 and a 0.1 s frame, the turn is 18 degrees.
        if (w != 0) tr.setLocalRotation(tr.localRotation() + clip.amount * w * dt);
    } else if (clip.kind == "bob") {
        // A weight above 1 speeds the bob up through the phase but never makes it higher. With
        // height 0.2 and a period of 2 s, phase 0.5 gives sin(pi/2) = 1, so an offset of 0.2.
        float offset = clip.amount * std::sin(2 * kPi * s.phase / period) * std::min(std::abs(w), 1.0f);
        Vec2 p = tr.localPosition();
        // Only the change since the last frame is added, so other movement survives. Once a
        // triggered bob stops, its weight of 0 makes the offset 0 and the next step takes out what
        // was left.
        tr.setLocalPosition({p.x, p.y + offset - s.applied});
        s.applied = offset;
    } else if (clip.kind == "pulse") {
        float factor = 1 + clip.amount * std::sin(2 * kPi * s.phase / period) * std::min(std::abs(w), 1.0f);
        // A zero `applied` means no factor is in the scale yet, so there is nothing to divide out.
        float previous = s.applied == 0 ? 1.0f : s.applied;
        if (factor > 1e-3f) tr.setLocalScale(tr.localScale() * (factor / previous));
        s.applied = factor;
    } else if (clip.kind == "frames" && !clip.frames.empty()) {
        // A triggered clip leaves the sprite alone until its trigger first fires.
        const bool waitingForTrigger = !clip.trigger.empty() && !s.running && s.elapsed == 0;
        if (waitingForTrigger) return;
        // With 0.1 s a frame, phase 0.25 gives index 2, which wraps to 0 in a looping list of two.
        // A negative float can drive the phase below zero, which is held at the first frame.
        auto index = static_cast<std::size_t>(std::max(0.0f, std::floor(s.phase / period)));
        if (!clip.trigger.empty()) index = std::min(index, clip.frames.size() - 1);  // once through
        else index %= clip.frames.size();
        const std::string& name = clip.frames[index];
        if (auto* sr = getComponent<SpriteRenderer>()) sr->sprite = name;
        else if (auto* img = getComponent<Image>()) img->sprite = name;
    }
    // Trigger clips other than bursts run for `seconds`.
    if (s.running && !clip.trigger.empty() && s.elapsed >= period && clip.kind != "frames") s.running = false;
    // Each picture gets a full period, so three at 0.1 s run for about 0.3 s; the last one then
    // stays on show.
    if (s.running && !clip.trigger.empty() && clip.kind == "frames" && s.elapsed >= period * clip.frames.size())
        s.running = false;
}

}  // namespace eng
