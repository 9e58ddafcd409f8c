#pragma once
// Named messages: an optional argument of one of a few plain types, or a scene object
// (a button handler receives the pressed button's object).
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>

namespace eng {

class GameObject;

using MessageArg = std::variant<std::monostate, bool, int, float, std::string, GameObject*>;

// Converts a message argument to the type a handler takes; a missing or unrelated
// argument gives the type's default value (null for an object).
template <class A>
std::decay_t<A> messageArgAs(const MessageArg& arg) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::get_if<std::string>(&arg)) return *s;
        return {};
    } else if constexpr (std::is_same_v<D, GameObject*>) {
        if (auto* g = std::get_if<GameObject*>(&arg)) return *g;
        return nullptr;
    } else {
        if (auto* b = std::get_if<bool>(&arg)) return static_cast<D>(*b);
        if (auto* i = std::get_if<int>(&arg)) return static_cast<D>(*i);
        if (auto* f = std::get_if<float>(&arg)) {
            // A slider's value past the integer's range is held at its ends (not a number: 0).
            if constexpr (std::is_integral_v<D> && !std::is_same_v<D, bool>) {
                using Limits = std::numeric_limits<D>;
                if (std::isnan(*f)) return D{};
                if (*f <= static_cast<float>(Limits::min())) return Limits::min();
                if (*f >= static_cast<float>(Limits::max())) return Limits::max();
            }
            return static_cast<D>(*f);
        }
        return D{};
    }
}

enum class SendOptions { DontRequireReceiver, RequireReceiver };

}  // namespace eng
