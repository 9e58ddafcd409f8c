#pragma once
// A small animator: named triggers and float parameters driving simple motions declared in
// scene data.
#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/registry.h"

namespace eng {

// Named triggers and float parameters driving simple animations declared in scene data:
//   {"type": "Animator", "clips": [
//      {"trigger": "burst", "kind": "scaleFade", "seconds": 0.3, "toScale": 2},
//      {"float": "speed", "kind": "spin", "degreesPerSec": 360},
//      {"kind": "bob", "seconds": 2, "height": 0.2},
//      {"kind": "pulse", "seconds": 1, "amount": 0.08},
//      {"float": "speed", "kind": "frames", "seconds": 0.1, "frames": ["switch_off", "switch_on"]}]}
// A clip with a trigger runs when the trigger is set (a burst once; the others for
// `seconds`); a clip with a float runs every frame, scaled by the float's value (0 until
// set); a clip with neither runs from the start (a burst once, the others forever).
//   scaleFade  scales to `amount` (toScale) times and fades out over `seconds`
//   spin       turns `amount` (degreesPerSec) degrees a second, counter-clockwise
//   bob        moves up and down by `amount` (height) world units, a period of `seconds`
//   pulse      scales by 1 ± `amount`, a period of `seconds`
//   frames     shows `frames` in turn, `seconds` each, on the object's sprite or image
// Bob and pulse add to whatever else moves the object.
class Animator : public Component {
public:
    struct Clip {
        std::string trigger;       // fires once on setTrigger(trigger)
        std::string floatParam;    // or runs every frame scaled by this float
        std::string kind;          // "scaleFade", "spin", "bob", "pulse", "frames"
        float seconds = 0.3f;
        float amount = 1.0f;       // toScale for scaleFade, degreesPerSec for spin, height for bob
        std::vector<std::string> frames;  // sprite names for "frames"
        void fromJson(const Json& j, FieldLoader& loader);
    };
    std::vector<Clip> clips;
    // How much of a scaleFade's growth plays, for every animator (a calm screen turns
    // bursts down); 1 plays them as written.
    static inline float burstGrowth = 1.0f;
    bool unscaledTime = false;  // animate on real time (menus shown while the game is paused)

    void setTrigger(const std::string& name);
    void setFloat(const std::string& name, float value);
    float getFloat(const std::string& name) const;

    void update() override;

private:
    struct ClipState {
        bool running = false, finished = false;
        float elapsed = 0, phase = 0;
        float applied = 0;        // bob: the offset now applied; pulse: the factor
        Vec2 baseScale{1, 1};
        std::vector<float> baseAlpha;
    };
    void begin(const Clip& clip, ClipState& s);
    void step(const Clip& clip, ClipState& s, float dt);
    float weightOf(const Clip& clip, const ClipState& s) const;
    std::map<std::string, float> floats_;
    std::vector<ClipState> states_;
};

}  // namespace eng
