/*
 * Holds the registry of component types and the readers that turn JSON into field values.
 * Registrations only store a type and mark the registry unmerged; the first lookup afterwards
 * copies base fields and messages into derived types. The readers report bad input through the
 * loader and return a default value, except floatFromJson, which returns nothing and leaves the
 * report to its caller.
 */
#include "engine/types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace eng {

namespace {
// `byName` owns the types; `byClass` points into it.
struct Registry {
    std::map<std::string, std::unique_ptr<TypeInfo>> byName;
    std::map<std::type_index, TypeInfo*> byClass;
    bool merged = true;
};

Registry& reg() {
    // Built on first use, because registrations run during static initialisation, in no fixed
    // order between source files.
    static Registry r;
    return r;
}

// Base classes' fields and messages join their derived types once everything is registered.
void mergeBases() {
    Registry& r = reg();
    if (r.merged) return;
    r.merged = true;
    std::function<void(TypeInfo&)> merge = [&](TypeInfo& info) {
        // Taking the list out first means a type reached again, directly or as another's base,
        // adds nothing twice.
        auto bases = std::move(info.bases);
        info.bases.clear();
        for (auto b : bases) {
            auto it = r.byClass.find(b);
            if (it == r.byClass.end()) continue;
            // The base is completed first, so fields and messages from further up arrive through
            // it. A name the derived type already has keeps its own entry.
            merge(*it->second);
            for (auto& f : it->second->fields)
                if (!info.findField(f.name)) info.fields.push_back(f);
            for (auto& [k, m] : it->second->messages) info.messages.emplace(k, m);
        }
    };
    for (auto& [name, info] : r.byName) merge(*info);
}
}  // namespace

const FieldInfo* TypeInfo::findField(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MessageInfo* TypeInfo::findMessage(const std::string& n) const {
    auto it = messages.find(n);
    return it == messages.end() ? nullptr : &it->second;
}

std::unique_ptr<Component> TypeInfo::instantiate() const {
    auto c = create();
    c->type_ = this;
    return c;
}

namespace registry {
void add(std::type_index cls, std::unique_ptr<TypeInfo> info) {
    Registry& r = reg();
    // The first registration stays; the later one is dropped entirely, its class mapping included.
    if (r.byName.count(info->name)) {
        std::fprintf(stderr, "error: component type \"%s\" registered twice\n", info->name.c_str());
        return;
    }
    TypeInfo* raw = info.get();
    r.byClass[cls] = raw;
    r.byName[raw->name] = std::move(info);
    // The next find() merges again; types already merged have no bases left and pass through
    // unchanged.
    r.merged = false;
}

const TypeInfo* find(const std::string& typeName) {
    mergeBases();
    auto it = reg().byName.find(typeName);
    return it == reg().byName.end() ? nullptr : it->second.get();
}

const TypeInfo* find(std::type_index cls) {
    mergeBases();
    auto it = reg().byClass.find(cls);
    return it == reg().byClass.end() ? nullptr : it->second;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto& [n, i] : reg().byName) out.push_back(n);
    return out;
}
}  // namespace registry

std::optional<float> floatFromJson(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    double v = j.get<double>();
    // Written as a negated comparison so that NaN is refused along with values such as 1e39.
    if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()))) return std::nullopt;
    return static_cast<float>(v);
}

Vec2 vec2FromJson(const Json& j, FieldLoader& loader) {
    const Json* x = nullptr;
    const Json* y = nullptr;
    if (j.is_array() && j.size() == 2) x = &j[0], y = &j[1];
    else if (j.is_object() && j.contains("x") && j.contains("y")) x = &j["x"], y = &j["y"];
    // `x` and `y` are set together, so testing `x` covers both.
    if (!x || !x->is_number() || !y->is_number()) {
        loader.error("expects a point [x, y]");
        return {};
    }
    auto fx = floatFromJson(*x), fy = floatFromJson(*y);
    if (!fx || !fy) {
        loader.error(std::string("a point ") + kFloatRangeError);
        return {};
    }
    return {*fx, *fy};
}

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Color colorFromJson(const Json& j, FieldLoader& loader) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float v[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto f = floatFromJson(j[i]);
            if (!f) {
                loader.error("expects a colour [r, g, b(, a)] of numbers 0 to 1");
                return {};
            }
            v[i] = *f;
        }
        return {v[0], v[1], v[2], v[3]};
    }
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            float v[4] = {1, 1, 1, 1};
            bool ok = true;
            // Each pass reads two digits after the "#": "#ff8000" gives 1, 128/255 (about 0.502)
            // and 0, and alpha keeps its 1.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = hexDigit(s[i + 1]), lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) ok = false;
                else v[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) return {v[0], v[1], v[2], v[3]};
        }
    }
    loader.error("expects a colour \"#rrggbb(aa)\" or [r, g, b(, a)]");
    return {};
}

std::string referencePath(const Json& j, FieldLoader& loader) {
    if (j.is_null()) return "";
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // A lone "@" is an error, since its empty path would read as null.
        if (s.size() > 1 && s[0] == '@') return s.substr(1);
    }
    loader.error("expects a reference \"@path/to/object\" or null");
    return "";
}

}  // namespace eng
