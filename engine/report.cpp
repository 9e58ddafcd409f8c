/*
 * Describes the runtime's state as JSON, either as a short summary of the run or as a flat list of
 * the scene's objects. The summary includes a hash of body motion, built by feeding floats one by
 * one into a running hash, so both the values and the order of the walk affect it.
 */
#include "engine/report.h"

#include <cstring>
#include <iomanip>
#include <sstream>

#include "engine/gameobject.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/ui.h"

namespace eng {

namespace {

class Fnv1a {
public:
    void add(float v) {
        if (v == 0) v = 0;  // -0 and 0 hash alike
        unsigned char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        // Xor comes before multiply, and the product is meant to wrap at 64 bits. Raw bytes are
        // hashed, so the smallest difference in a float changes the result.
        for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 1099511628211ull;
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

// Zero-padded to 16 digits, so 31 gives "000000000000001f". As text, the hash keeps all its bits
// in JSON readers that store numbers as doubles.
std::string hex(std::uint64_t v) {
    std::ostringstream out;
    out << std::hex << std::setw(16) << std::setfill('0') << v;
    return out.str();
}

nlohmann::json prefsJson(Runtime& rt) {
    // Starting as an object makes empty settings come out as {} instead of null.
    nlohmann::json out = nlohmann::json::object();
    for (auto& [key, value] : rt.settings().all()) {
        if (auto* i = std::get_if<int>(&value)) out[key] = *i;
        else out[key] = std::get<std::string>(value);
    }
    return out;
}

void dumpObject(const GameObject& g, nlohmann::json& out) {
    nlohmann::json o;
    o["path"] = g.path();
    o["name"] = g.name();
    o["active"] = g.activeInHierarchy();
    Vec2 p = g.transform().position();
    o["position"] = {p.x, p.y};
    nlohmann::json types = nlohmann::json::array();
    for (auto& c : g.components()) types.push_back(c->typeName());
    o["components"] = types;
    if (auto* label = g.getComponent<Text>()) o["text"] = label->text;
    // The parent is added before its children, and all land in the same array; nesting shows only
    // in "path".
    out.push_back(std::move(o));
    for (auto& child : g.children()) dumpObject(*child, out);
}

}  // namespace

std::uint64_t bodiesHash(const Runtime& rt) {
    Fnv1a h;
    rt.forEachObject([&](GameObject& g) {
        for (Rigidbody* rb : g.getComponents<Rigidbody>()) {
            // Switched-off bodies are left out, so enabling or disabling one changes the hash even
            // if nothing moved.
            if (!rb->isActiveAndEnabled()) continue;
            Vec2 p = rb->position(), v = rb->velocity();
            h.add(p.x), h.add(p.y), h.add(v.x), h.add(v.y);
        }
    });
    return h.value();
}

nlohmann::json runReport(Runtime& rt) {
    nlohmann::json r;
    r["scene"] = rt.activeSceneName();
    r["frames"] = rt.frameCount();
    r["real_time"] = rt.realTime();
    r["game_time"] = rt.gameTime();
    r["prefs"] = prefsJson(rt);
    r["bodies_hash"] = hex(bodiesHash(rt));
    return r;
}

nlohmann::json sceneDump(const Runtime& rt) {
    nlohmann::json objects = nlohmann::json::array();
    for (auto& root : rt.roots()) dumpObject(*root, objects);
    return {{"scene", rt.activeSceneName()}, {"objects", objects}};
}

}  // namespace eng
