#pragma once
// Registering component types: each component class registers its type name, its
// editor-set fields and the messages it handles, once, in its own source file:
//
//   ENG_REGISTER_COMPONENT(Balloon, "Balloon") {
//       t.field("force", &Balloon::force);
//       t.field("partner", &Balloon::partner);   // Ref<GameObject>: "@path" in scene data
//       t.message("explode", &Balloon::explode);
//       t.message("safe", &Balloon::safe);       // void safe(bool)
//   }
//
// Scene files set fields by name; copying an object copies every registered field,
// re-pointing references that lead inside the copied hierarchy. This header brings the
// JSON parser with it: include it only where types are registered or fields are read
// (the rest of the runtime sees the registry through engine/registry.h).
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/message.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace eng {

// ---------------- field codecs ----------------

// A JSON number as a float; nothing when it is not a number or lies beyond a float's
// range (it would turn into infinity).
std::optional<float> floatFromJson(const Json& j);
inline constexpr const char* kFloatRangeError = "expects a number from -3.4e38 to 3.4e38";
Vec2 vec2FromJson(const Json& j, FieldLoader& loader);
Color colorFromJson(const Json& j, FieldLoader& loader);
std::string referencePath(const Json& j, FieldLoader& loader);  // "" for null

// A JSON number as an integer of type I, a fraction cut off; nothing (logged) when the
// number lies outside what I holds.
template <class I>
std::optional<I> integerFromJson(const Json& j, FieldLoader& loader) {
    using Limits = std::numeric_limits<I>;
    bool fits = false;
    if (j.is_number_unsigned()) {
        fits = j.get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max());
    } else if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        fits = v >= static_cast<std::int64_t>(Limits::min()) &&
               (v < 0 || static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(Limits::max()));
    } else {
        // Limits::max() + 1 is a power of two, exact as a double; max() itself may not be.
        double v = j.get<double>();
        fits = v > static_cast<double>(Limits::min()) - 1.0 && v < 2.0 * static_cast<double>(Limits::max() / 2 + 1);
    }
    if (!fits) {
        loader.error("expects an integer from " + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max()));
        return std::nullopt;
    }
    if (j.is_number_float()) return static_cast<I>(j.get<double>());
    if (j.is_number_unsigned()) return static_cast<I>(j.get<std::uint64_t>());
    return static_cast<I>(j.get<std::int64_t>());
}

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
// A plain struct read from a JSON object by its own member
//   void fromJson(const Json& j, FieldLoader& loader);
// (it reports bad keys through `loader.error`), and copied by assignment.
template <class T>
concept JsonReadable = requires(T& t, const Json& j, FieldLoader& loader) { t.fromJson(j, loader); };
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Item = T;
};

// Reads a field value from scene data; references are set once the whole file is built.
template <class F>
struct Codec {
    // `assign` re-finds the destination when the value is set late (references).
    static void load(std::function<F*()> dest, const Json& j, FieldLoader& loader) {
        F& out = *dest();
        if constexpr (std::is_same_v<F, bool>) {
            if (j.is_boolean()) out = j.get<bool>();
            else if (j.is_number()) out = j.get<double>() != 0;
            else loader.error("expects true or false");
        } else if constexpr (std::is_enum_v<F>) {
            using Underlying = std::underlying_type_t<F>;
            if (!j.is_number_integer()) loader.error("expects an integer");
            else if (auto v = integerFromJson<Underlying>(j, loader)) out = static_cast<F>(*v);
        } else if constexpr (std::is_integral_v<F>) {
            if (j.is_boolean()) out = static_cast<F>(j.get<bool>());
            else if (!j.is_number()) loader.error("expects an integer");
            else if (auto v = integerFromJson<F>(j, loader)) out = *v;
        } else if constexpr (std::is_same_v<F, float>) {
            if (!j.is_number()) loader.error("expects a number");
            else if (auto v = floatFromJson(j)) out = *v;
            else loader.error(kFloatRangeError);
        } else if constexpr (std::is_floating_point_v<F>) {
            if (j.is_number()) out = j.get<F>();
            else loader.error("expects a number");
        } else if constexpr (std::is_same_v<F, std::string>) {
            if (j.is_string()) out = j.get<std::string>();
            else loader.error("expects a string");
        } else if constexpr (std::is_same_v<F, Vec2>) {
            out = vec2FromJson(j, loader);
        } else if constexpr (std::is_same_v<F, Color>) {
            out = colorFromJson(j, loader);
        } else if constexpr (IsRef<F>::value) {
            using Target = typename IsRef<F>::Target;
            std::string path = referencePath(j, loader);
            out = F();
            if (path.empty()) return;
            FieldLoader* l = &loader;
            loader.resolveObject(path, [dest, l, path](GameObject* g) {
                if constexpr (std::is_same_v<Target, GameObject>) {
                    (void)l;  // only references to components report through the loader
                    *dest() = F(g);
                } else {
                    Target* c = g ? g->getComponent<Target>() : nullptr;
                    if (g && !c) l->error("reference \"" + path + "\" has no component of the field's type");
                    *dest() = F(c);
                }
            });
        } else if constexpr (JsonReadable<F>) {
            if (!j.is_object()) {
                loader.error("expects an object");
                return;
            }
            out = F{};
            out.fromJson(j, loader);
        } else if constexpr (IsVector<F>::value) {
            using Item = typename IsVector<F>::Item;
            if (!j.is_array()) {
                loader.error("expects a list");
                return;
            }
            out.assign(j.size(), Item{});
            for (std::size_t i = 0; i < j.size(); ++i)
                Codec<Item>::load([dest, i]() { return &(*dest())[i]; }, j[i], loader);
        } else {
            static_assert(sizeof(F) == 0, "no scene-data codec for this field type");
        }
    }

    static void copy(F& dst, const F& src, const CopyMap& map) {
        if constexpr (IsRef<F>::value) {
            using Target = typename IsRef<F>::Target;
            Target* s = src.get();
            if (!s) {
                dst = F();
            } else if constexpr (std::is_same_v<Target, GameObject>) {
                dst = F(map.object(s));
            } else {
                dst = F(static_cast<Target*>(map.component(s)));
            }
        } else if constexpr (IsVector<F>::value) {
            using Item = typename IsVector<F>::Item;
            dst.assign(src.size(), Item{});
            for (std::size_t i = 0; i < src.size(); ++i) Codec<Item>::copy(dst[i], src[i], map);
        } else {
            dst = src;
        }
    }
};

// How an editor shows a field and writes its value back as scene data.
template <class F>
struct FieldValue {
    static constexpr FieldKind kind() {
        if constexpr (std::is_same_v<F, bool>) return FieldKind::Bool;
        else if constexpr (std::is_enum_v<F>) return FieldKind::Other;  // scene data may name enums
        else if constexpr (std::is_integral_v<F>) return FieldKind::Int;
        else if constexpr (std::is_floating_point_v<F>) return FieldKind::Float;
        else if constexpr (std::is_same_v<F, std::string>) return FieldKind::String;
        else if constexpr (std::is_same_v<F, Vec2>) return FieldKind::Vec2;
        else if constexpr (std::is_same_v<F, Color>) return FieldKind::Color;
        else if constexpr (IsRef<F>::value) return FieldKind::Reference;
        else if constexpr (IsVector<F>::value) return FieldKind::List;
        else return FieldKind::Other;
    }
    static Json save(const F& v) {
        constexpr FieldKind k = kind();
        if constexpr (k == FieldKind::Bool || k == FieldKind::Int || k == FieldKind::Float || k == FieldKind::String) {
            return Json(v);
        } else if constexpr (k == FieldKind::Vec2) {
            return Json::array({v.x, v.y});
        } else if constexpr (k == FieldKind::Color) {
            return Json::array({v.r, v.g, v.b, v.a});
        } else if constexpr (k == FieldKind::Reference) {
            const auto* target = v.get();
            if (!target) return Json();
            const GameObject* g = nullptr;
            if constexpr (std::is_same_v<typename IsRef<F>::Target, GameObject>) g = target;
            else g = target->gameObject();
            if (!g) return Json();
            return Json("@" + g->path());
        } else if constexpr (k == FieldKind::List) {
            using Item = typename IsVector<F>::Item;
            if constexpr (FieldValue<Item>::kind() == FieldKind::List || FieldValue<Item>::kind() == FieldKind::Other) {
                return Json();
            } else {
                Json out = Json::array();
                for (const auto& item : v) out.push_back(FieldValue<Item>::save(item));
                return out;
            }
        } else {
            return Json();
        }
    }
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F, class C>
    TypeBuilder& field(const std::string& name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.kind = FieldValue<F>::kind();
        f.save = [member](const Component& c) { return FieldValue<F>::save(static_cast<const T&>(c).*member); };
        f.load = [member](Component& c, const Json& j, FieldLoader& loader) {
            // The component outlives loading, so the late setter may keep its address.
            T* self = static_cast<T*>(&c);
            Codec<F>::load([self, member]() { return &(self->*member); }, j, loader);
        };
        f.copy = [member](Component& dst, const Component& src, const CopyMap& map) {
            Codec<F>::copy(static_cast<T&>(dst).*member, static_cast<const T&>(src).*member, map);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A field read and written through the component's own accessors, so that the component
    // hears of every write (scene loads, copies, the editor):
    //   t.field("mass", &Rigidbody::mass, &Rigidbody::setMass);
    template <class G, class C, class S, class CS>
    TypeBuilder& field(const std::string& name, G (C::*get)() const, void (CS::*set)(S)) {
        static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<CS, T>);
        using F = std::remove_cvref_t<G>;
        static_assert(!IsRef<F>::value, "a reference is set once the whole file is built: register the member itself");
        FieldInfo f;
        f.name = name;
        f.kind = FieldValue<F>::kind();
        f.save = [get](const Component& c) { return FieldValue<F>::save((static_cast<const T&>(c).*get)()); };
        f.load = [get, set](Component& c, const Json& j, FieldLoader& loader) {
            T& self = static_cast<T&>(c);
            F value = (self.*get)();
            Codec<F>::load([&value]() { return &value; }, j, loader);
            (self.*set)(std::move(value));
        };
        f.copy = [get, set](Component& dst, const Component& src, const CopyMap& map) {
            T& self = static_cast<T&>(dst);
            F value = (self.*get)();
            Codec<F>::copy(value, (static_cast<const T&>(src).*get)(), map);
            (self.*set)(std::move(value));
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A field naming an object the component makes copies of (see FieldInfo::copiedObject).
    template <class C>
    TypeBuilder& copiedField(const std::string& name, Ref<GameObject> C::*member) {
        field(name, member);
        info_.fields.back().copiedObject = [member](Component& c) { return &(static_cast<T&>(c).*member); };
        return *this;
    }

    template <class C, class... A>
    TypeBuilder& message(const std::string& name, void (C::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "a message handler takes at most one argument");
        MessageInfo& info = info_.messages[name];
        info.call = [fn](Component& c, const MessageArg& arg) {
            T& self = static_cast<T&>(c);
            if constexpr (sizeof...(A) == 0) (self.*fn)();
            else (self.*fn)(messageArgAs<A...>(arg));
        };
        info.takesObject = (std::is_same_v<std::decay_t<A>, GameObject*> || ...);
        return *this;
    }

    // Takes over the fields and messages of a registered base class.
    template <class B>
    TypeBuilder& inherits() {
        static_assert(std::is_base_of_v<B, T>);
        info_.bases.push_back(std::type_index(typeid(B)));
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T>
bool registerComponent(const std::string& name, void (*describe)(TypeBuilder<T>&)) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    TypeBuilder<T> builder(*info);
    if (describe) describe(builder);
    registry::add(std::type_index(typeid(T)), std::move(info));
    return true;
}

}  // namespace eng

#undef ENG_REGISTER_COMPONENT
#define ENG_CONCAT_INNER(a, b) a##b
#define ENG_CONCAT(a, b) ENG_CONCAT_INNER(a, b)

// Registers component class CLS under NAME; the block that follows describes its fields
// and messages through `t`. Registration order between files does not matter.
#define ENG_REGISTER_COMPONENT(CLS, NAME)                                                          \
    static void ENG_CONCAT(engDescribe_, __LINE__)(::eng::TypeBuilder<CLS> & t);                   \
    [[maybe_unused]] static const bool ENG_CONCAT(engRegistered_, __LINE__) =                      \
        ::eng::registerComponent<CLS>(NAME, &ENG_CONCAT(engDescribe_, __LINE__));                  \
    static void ENG_CONCAT(engDescribe_, __LINE__)([[maybe_unused]] ::eng::TypeBuilder<CLS> & t)
