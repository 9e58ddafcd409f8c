// Every field of every registered component type set, one at a time, to each of a list of
// extreme values, in a small scene and in a level with the overlay; each case runs as the
// scene fuzz targets run an input. Random mutation finds these slowly; this finds them in
// minutes. Each case is printed before it runs, so a sanitizer stop names it.
//
//   build-fuzz/fuzz/field_sweep [--draw] [--shard K/N] [TYPE...]
//
// With --scene FILE (a scene file) or --template NAME (a template, played as a level's
// overlay) it changes the fields of that file's own components instead, with fewer values.
//
//   build-fuzz/fuzz/field_sweep --template GameUI --shard 0/3
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/files.h"
#include "engine/types.h"
#include "engine/ui.h"
#include "fuzz/scene_run.h"

namespace {

using eng::Json;

// Values for the sweep by type: ends of the number ranges, empty, long and odd strings, and wrong
// shapes, so that a field also meets kinds it does not hold. 1e30 still fits a float but its
// square does not, and the square of 1e-30 becomes 0 in a float, which upsets lengths and areas.
// With 51 values, each tried with and without the level, a field costs 102 cases.
std::vector<Json> extremeValues() {
    std::vector<Json> v = {0, -1, 1, 1e9, -1e9, 1e30, -1e30, 3.4e38, -3.4e38, 1e-30, 1e-4, 2147483647,
                           -2147483648LL, 100000, 0.5, -0.5, "", std::string(5000, 'x'), "../../x", "lang/nope",
                           "%s%n", "\\", "sound\\nope", "\u00e9\u4e2d", true, false, nullptr};
    // Among these are degenerate outlines: two points only, or a third point just 1e-9 off the
    // line through the first two.
    for (const char* text : {
             R"([0, 0])", R"([1e30, 1e30])", R"([-1, -1])", R"([3.4e38, -3.4e38])", R"([1e-30, 1e-30])",
             R"([2, -1, 1e30, 0.5])", R"("#000000")", R"([])", R"([[0, 0], [1, 0]])",
             R"([[0, 0], [1, 0], [0.5, 1e-9]])", R"([[0, 0], [1e30, 0], [0, 1e30]])", R"(["x"])",
             R"(["explode", "nope", ""])", R"("@probe")", R"("@GameUI")", R"("@other")", R"([null])",
             R"(["@probe"])", R"(["@other", "@nowhere"])", R"([{"kind": "frames", "frames": ["a"], "seconds": -1}])",
             R"([{"kind": "bob", "seconds": 0, "height": 1e30}])", R"([{"kind": "pulse", "seconds": 1e-30, "amount": -1e30}])",
             R"([{"kind": "scaleFade", "seconds": 0, "toScale": 3.4e38}])"})
        v.push_back(Json::parse(text));
    Json many = Json::array();
    // A long point list that comes back on itself: it goes (0,0), (1,5), (2,10), (3,4) and, as 7
    // and 11 share no factor, starts over after 77 points.
    for (int i = 0; i < 300; ++i) many.push_back(Json::array({i % 7, (i * 5) % 11}));
    v.push_back(many);
    return v;
}

// What the type needs around it to do anything: a body for colliders and joints, a
// rectangle under a canvas for the user interface; and sane values for its other fields.
struct Placement {
    Json companions = Json::array();
    bool underCanvas = false;
};

// Decides by casting a throwaway instance to the engine's base classes, so a newly registered
// collider, joint or control gets its surroundings without being named here.
Placement placementOf(const eng::TypeInfo& info) {
    Placement p;
    auto probe = info.instantiate();
    bool collider = dynamic_cast<eng::Collider*>(probe.get()) != nullptr;
    bool joint = dynamic_cast<eng::Joint*>(probe.get()) != nullptr;
    bool graphic = dynamic_cast<eng::Graphic*>(probe.get()) != nullptr;
    bool control = dynamic_cast<eng::Selectable*>(probe.get()) != nullptr;
    if (collider || joint) p.companions.push_back({{"type", "Rigidbody"}});
    if (joint) p.companions.push_back({{"type", "BoxCollider"}});
    // RectTransform is left out of its own companions, otherwise the probe would carry two and the
    // swept one might not be the one in use.
    if ((graphic || control) && info.name != "RectTransform") p.companions.push_back({{"type", "RectTransform"}});
    if (control) p.companions.push_back({{"type", "Image"}, {"sprite", "button"}});
    p.underCanvas = graphic || control || info.name == "RectTransform";
    return p;
}

// A component entry with usable values for the fields the type declares. The caller writes the
// swept value afterwards, so it replaces a default of the same name. The references name objects
// that sceneWith builds.
Json saneDefaults(const eng::TypeInfo& info) {
    Json c = {{"type", info.name}};
    auto has = [&](const char* field) { return info.findField(field) != nullptr; };
    if (has("text")) c["text"] = "Balloons carry the hero to the goal";
    if (has("sprite")) c["sprite"] = "crate";
    if (has("connectedBody")) c["connectedBody"] = "@other";
    if (has("clickReceivers")) c["clickReceivers"] = {"@probe"}, c["clickMessages"] = {"setTrigger"};
    if (has("languages")) c["languages"] = {"lang/en", "lang/cn"};
    return c;
}

// Fewer values for the many components of a real file.
std::vector<Json> fewerValues() {
    std::vector<Json> v = {0, -1, 1e30, -1e30, 3.4e38, 1e-30, 2147483647, "", std::string(5000, 'x'),
                           "@GameUI", nullptr, true, Json::array(), Json::parse("[1e30, 1e30]"),
                           Json::parse("[[0, 0]]")};
    return v;
}

// JSON pointers to every component entry (an object with a registered "type") in `doc`.
void findComponents(const Json& j, const Json::json_pointer& at, std::vector<Json::json_pointer>& out) {
    // Visits a parent before its children and goes on below a match, so components nested in other
    // entries are found too. Paths are kept instead of addresses because they also hold in each
    // changed copy of the document.
    if (j.is_object()) {
        if (j.contains("type") && j["type"].is_string() && eng::registry::find(j["type"].get<std::string>()))
            out.push_back(at);
        for (auto& [k, v] : j.items()) findComponents(v, at / k, out);
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) findComponents(j[i], at / i, out);
    }
}

// Runs one case for each component, field and value that falls to this shard, and returns how many
// ran. Every case starts from a new copy of `doc`, so changes never add up.
long sweepDocument(const Json& doc, const std::string& label, bool draw, long shard, long shards) {
    std::vector<Json::json_pointer> components;
    findComponents(doc, Json::json_pointer(), components);
    const std::vector<Json> values = fewerValues();
    long index = 0, ran = 0;
    for (const auto& at : components) {
        // Not null: findComponents keeps only entries whose type is registered.
        const eng::TypeInfo* info = eng::registry::find(doc.at(at)["type"].get<std::string>());
        for (const eng::FieldInfo& field : info->fields)
            for (const Json& value : values) {
                // The index also counts the cases that are skipped, so the shards split the work
                // without gaps or overlap: 0/3 takes cases 0, 3, 6 and 1/3 takes 1, 4, 7.
                if (index++ % shards != shard) continue;
                Json changed = doc;
                // Adds the field when the file leaves it out, so fields at their default value are
                // swept as well.
                changed.at(at)[field.name] = value;
                std::printf("%s %s %s.%s = %.80s\n", label.c_str(), at.to_string().c_str(), info->name.c_str(),
                            field.name.c_str(), value.dump().c_str());
                // Output to a pipe or file is buffered; without the flush a crash would lose the
                // line that names its case.
                std::fflush(stdout);
                fuzzing::runScene(changed.dump(), draw);
                ++ran;
            }
    }
    return ran;
}

// Gives nothing both for an unreadable file and for text that is not JSON; the parser is told not
// to throw.
std::optional<Json> readJson(const std::string& path) {
    auto text = eng::files::readAll(path);
    if (!text) return std::nullopt;
    Json j = Json::parse(*text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// The scene text for one case. "probe" carries the companions first and the swept component last;
// "other" is a body with a collider for joints and references to point at. `level` adds the game's
// main object and its overlay, and user interface parts are put under a canvas.
std::string sceneWith(const Json& component, const Placement& place, bool level) {
    Json objects = Json::array();
    objects.push_back({{"name", "Main Camera"}, {"components", {{{"type", "Camera"}}}}});
    objects.push_back({{"name", "other"}, {"position", {2, 0}},
                       {"components", {{{"type", "Rigidbody"}}, {{"type", "BoxCollider"}}}}});
    if (level) {
        objects.push_back({{"name", "gameContainer"}, {"components", {{{"type", "GameMain"}}}}});
        objects.push_back({{"template", "GameUI"}, {"name", "GameUI"}});
    }
    Json components = place.companions;
    components.push_back(component);
    Json probe = {{"name", "probe"}, {"components", components}};
    if (place.underCanvas)
        probe = {{"name", "canvas"}, {"components", {{{"type", "Canvas"}}}}, {"children", {probe}}};
    objects.push_back(probe);
    return Json{{"objects", objects}}.dump();
}

}  // namespace

int main(int argc, char** argv) {
    bool draw = false;
    long shard = 0, shards = 1;
    std::string scene, templateName;
    std::set<std::string> only;
    for (int i = 1; i < argc; ++i) {
        // An argument that matches no option is taken as a type name; a name that is not
        // registered simply selects nothing.
        if (!std::strcmp(argv[i], "--draw")) draw = true;
        else if (!std::strcmp(argv[i], "--shard") && i + 1 < argc) std::sscanf(argv[++i], "%ld/%ld", &shard, &shards);
        else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc) scene = argv[++i];
        else if (!std::strcmp(argv[i], "--template") && i + 1 < argc) templateName = argv[++i];
        else only.insert(argv[i]);
    }
    // K counts from 0, so 2/3 is the last of three shards and 3/3 is refused. N below 1 must stop
    // here because the sweeps divide by it.
    if (shards < 1 || shard < 0 || shard >= shards) {
        std::fprintf(stderr, "usage: field_sweep [--draw] [--shard K/N] [--scene FILE | --template NAME | TYPE...]\n");
        return 2;
    }
    fuzzing::quietLog();
    if (!scene.empty() || !templateName.empty()) {
        std::string path = !scene.empty() ? scene : std::string(ZEPHLUME_SOURCE_ASSETS) + "/templates/" + templateName + ".json";
        auto doc = readJson(path);
        if (!doc) {
            std::fprintf(stderr, "cannot read %s as JSON\n", path.c_str());
            return 2;
        }
        // The template's object is placed in the scene itself, not referred to by name, so that
        // findComponents sees its components. Its name lets "@GameUI" resolve when that template
        // is swept.
        if (!templateName.empty()) {
            (*doc)["name"] = templateName;
            *doc = Json{{"objects", {{{"name", "gameContainer"}, {"components", {{{"type", "GameMain"}}}}}, *doc}}};
        }
        std::printf("%ld cases ran\n", sweepDocument(*doc, path, draw, shard, shards));
        return 0;
    }
    const std::vector<Json> values = extremeValues();
    long index = 0, ran = 0;
    for (const std::string& type : eng::registry::names()) {
        // An empty filter means every registered type.
        if (!only.empty() && !only.count(type)) continue;
        const eng::TypeInfo* info = eng::registry::find(type);
        Placement place = placementOf(*info);
        for (const eng::FieldInfo& field : info->fields)
            for (const Json& value : values)
                for (bool level : {false, true}) {
                    // The index counts only the types let through, so all shards of one sweep need
                    // the same type list. The level flag changes fastest: with two shards, 0/2
                    // gets every case without the level and 1/2 every case with it.
                    if (index++ % shards != shard) continue;
                    Json component = saneDefaults(*info);
                    // Must follow saneDefaults, which would otherwise put its own value back over
                    // the swept one.
                    component[field.name] = value;
                    std::string text = sceneWith(component, place, level);
                    std::printf("%s.%s = %.80s%s\n", type.c_str(), field.name.c_str(), value.dump().c_str(),
                                level ? " (in a level)" : "");
                    std::fflush(stdout);
                    fuzzing::runScene(text, draw);
                    ++ran;
                }
    }
    std::printf("%ld cases ran\n", ran);
    return 0;
}
