/*
 * Turns one fuzzer input into a nearby one that is still JSON. mutateJson parses the bytes, lets a
 * JsonMutator make one to three changes and writes the result back into the same buffer if it
 * fits. Each change first lists every node of the document by address, then edits through one of
 * them, so the list is good for a single change and is built again for the next. All random
 * choices come from the seed, so the same input and seed give the same steps.
 */
#pragma once
// A JSON-aware mutator for scene text: the input is parsed, one value, key or subtree is
// changed, and the document is written back. Inputs that do not parse fall back to the
// fuzzer's byte mutations. Component types and their field names come from the registry,
// so that added components and fields are ones the loader accepts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/types.h"

// Supplied by libFuzzer at link time; it changes the bytes in place and returns the new size, at
// most `maxSize`.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace fuzzing {

using eng::Json;

// A place in the document, held by address. Adding to or erasing from a container can move or free
// its values, so a node must not be used after such a change.
struct JsonNode {
    Json* value;
    Json* parent;  // null for the document
    // Set for members of an object; array elements have an empty key and use `index`.
    std::string key;
    std::size_t index = 0;
};

// Lists a value before its contents, so the first node is the document itself and the list is
// never empty.
inline void collectNodes(Json& j, Json* parent, const std::string& key, std::size_t index, std::vector<JsonNode>& out) {
    out.push_back({&j, parent, key, index});
    if (j.is_object())
        for (auto& [k, v] : j.items()) collectNodes(v, &j, k, 0, out);
    else if (j.is_array())
        for (std::size_t i = 0; i < j.size(); ++i) collectNodes(j[i], &j, "", i, out);
}

class JsonMutator {
public:
    explicit JsonMutator(unsigned seed) : rng_(seed) {}

    // Makes one of nine equally likely changes. `n` is the target, except for adding a component
    // or a field, which choose their own.
    void mutate(Json& doc) {
        std::vector<JsonNode> nodes;
        collectNodes(doc, nullptr, "", 0, nodes);
        JsonNode& n = nodes[pick(nodes.size())];
        switch (pick(9)) {
            case 0: *n.value = interesting(); break;
            case 1: *n.value = registeredName(); break;
            case 2: remove(n); break;
            // Assignment takes its source by value, so even a parent can be copied into its own
            // child: the copy is complete before the target is replaced.
            case 3: *n.value = *nodes[pick(nodes.size())].value; break;  // a copy of another part
            case 4: addComponent(nodes); break;
            case 5: addField(nodes); break;
            case 6: *n.value = nested(*n.value); break;
            case 7: *n.value = reference(nodes); break;
            case 8: tweakNumber(*n.value); break;
        }
    }

private:
    // A number from 0 to n - 1. The check for 0 keeps n - 1 from wrapping round; callers that
    // index a list must still make sure it is not empty.
    std::size_t pick(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    // Values at and just past the limits of common types: 3.5e38 is beyond a float but not a
    // double, 2147483648 is one past a 32-bit int, and 9.3e18 is past a 64-bit one.
    Json interesting() {
        static const std::vector<Json> values = [] {
            std::vector<Json> v = {0,        -1,          1,         -0.0,      0.5,         1e-45,      1e38,
                                   3.5e38,   -3.5e38,     1e300,     -1e300,    2147483647,  2147483648LL,
                                   -2147483649LL, 4294967296LL, 9.3e18, -9.3e18, 1e9,       65536,      1000000,
                                   "",       "@",         "@missing", "@..",    "@/",        "@a//b",    "NaN",
                                   "inf",    "-1e999",    "#zz",     "#ffffffffff", "#",      "../../x",  "lang/en",
                                   "sound\\click", "%s%n", std::string(1, '\0'), std::string(3000, 'a'),
                                   nullptr,  true,        false,     Json::array(), Json::object()};
            v.push_back(Json::array({0}));
            v.push_back(Json::array({1e300, -1e300}));
            v.push_back(Json::array({Json::array({0, 0}), Json::array({0, 0})}));
            v.push_back(Json::array({Json::array({0, 0}), Json::array({1, 0}), Json::array({1, 1e-30})}));
            v.push_back(Json{{"x", 1e300}, {"y", 0}});
            v.push_back(Json::array({-1, -1, -1, -1}));
            return v;
        }();
        return values[pick(values.size())];
    }

    void remove(const JsonNode& n) {
        // The document has no parent to be erased from, so choosing it changes nothing.
        if (!n.parent) return;
        if (n.parent->is_object()) n.parent->erase(n.key);
        else if (n.parent->is_array() && n.index < n.parent->size()) n.parent->erase(n.index);
    }

    // Message names (for receivers' message lists) and type names, as strings.
    Json registeredName() {
        // Built on first use, so types registered later are missed. A message handled by several
        // types is listed once for each and is chosen more often.
        static const std::vector<std::string> names = [] {
            std::vector<std::string> out;
            for (const std::string& type : eng::registry::names()) {
                out.push_back(type);
                if (const eng::TypeInfo* info = eng::registry::find(type))
                    for (auto& [message, handler] : info->messages) out.push_back(message);
            }
            return out;
        }();
        if (names.empty()) return interesting();
        return names[pick(names.size())];
    }

    static std::vector<std::string> typeNames() {
        static const std::vector<std::string> names = eng::registry::names();
        return names;
    }

    // Appends a component of any registered type, perhaps with one field set, to an
    // object entry (one with a "name" or "components").
    void addComponent(std::vector<JsonNode>& nodes) {
        std::vector<Json*> objects;
        for (auto& n : nodes)
            if (n.value->is_object() && (n.value->contains("components") || n.value->contains("name")))
                objects.push_back(n.value);
        if (objects.empty()) return;
        Json& o = *objects[pick(objects.size())];
        auto names = typeNames();
        if (names.empty()) return;
        Json c = {{"type", names[pick(names.size())]}};
        // Must come before the object is changed: the field's value may be copied from any node,
        // and replacing or growing "components" can leave nodes pointing at freed values.
        if (pick(2)) setRandomField(c, nodes);
        // A "components" that is not an array is replaced, since push_back would throw on a string
        // or number.
        if (!o.contains("components") || !o["components"].is_array()) o["components"] = Json::array();
        o["components"].push_back(std::move(c));
    }

    void addField(std::vector<JsonNode>& nodes) {
        std::vector<Json*> components;
        for (auto& n : nodes)
            if (n.value->is_object() && n.value->contains("type") && (*n.value)["type"].is_string())
                components.push_back(n.value);
        if (!components.empty()) setRandomField(*components[pick(components.size())], nodes);
    }

    void setRandomField(Json& component, std::vector<JsonNode>& nodes) {
        // The entry's "type" must be a string, which both callers ensure. An unregistered type is
        // left as it is.
        const eng::TypeInfo* info = eng::registry::find(component["type"].get<std::string>());
        if (!info || info->fields.empty()) return;
        const std::string& field = info->fields[pick(info->fields.size())].name;
        component[field] = pick(2) ? interesting() : *nodes[pick(nodes.size())].value;
    }

    // Wraps the value in 1 to 8 or, half the time, 1 to 400 layers, to strain code that recurses.
    // Two array layers turn 5 into [[5]]; the other form is a chain of objects, each the only
    // child of the one around it.
    Json nested(const Json& inner) {
        std::size_t depth = 1 + pick(pick(2) ? 8 : 400);
        Json out = inner;
        bool asChildren = pick(2);
        for (std::size_t i = 0; i < depth; ++i) {
            if (asChildren) out = Json{{"name", "n"}, {"children", Json::array({std::move(out)})}};
            else out = Json::array({std::move(out)});
        }
        return out;
    }

    // "@name" of some object in the document, or a path that leads nowhere.
    Json reference(std::vector<JsonNode>& nodes) {
        std::vector<std::string> names;
        for (auto& n : nodes)
            if (n.key == "name" && n.value->is_string()) names.push_back(n.value->get<std::string>());
        if (names.empty() || pick(4) == 0) return "@nowhere/" + std::to_string(pick(100));
        std::string path = names[pick(names.size())];
        // The second name is chosen freely, so the path may ask for a child that the first object
        // does not have.
        if (pick(3) == 0) path += "/" + names[pick(names.size())];
        return "@" + path;
    }

    void tweakNumber(Json& j) {
        if (!j.is_number()) {
            j = interesting();
            return;
        }
        double v = j.get<double>();
        static const double factors[] = {-1, 0, 2, 10, 1e6, 1e-6, 1e30};
        // Scales, then shifts by -2 to 2: 10 with factor 2 and a pick of 3 gives 20 + 3 - 2 = 21.
        double out = v * factors[pick(std::size(factors))] + static_cast<double>(pick(5)) - 2;
        // Integers stay integers. The clamp is needed because converting a double beyond the
        // 64-bit range, about 9.22e18, is undefined.
        if (j.is_number_integer()) j = static_cast<long long>(std::max(-9e18, std::min(9e18, out)));
        else j = out;
    }

    std::mt19937 rng_;
};

// Returns the new size; `data` must have room for `maxSize` bytes.
inline std::size_t mutateJson(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed) {
    std::mt19937 coin(seed);
    // Now and then plain byte mutations, so that the text around the values changes too.
    if (coin() % 8 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    Json doc = Json::parse(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size, nullptr,
                           false);
    if (doc.is_discarded()) return LLVMFuzzerMutate(data, size, maxSize);
    JsonMutator mutator(seed);
    int rounds = 1 + static_cast<int>(coin() % 3);
    for (int i = 0; i < rounds; ++i) mutator.mutate(doc);
    std::string out = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
    // `data` still holds the input here, so a result that grew too long is dropped and the input
    // gets a byte mutation instead. The copy below relies on this check.
    if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

}  // namespace fuzzing
