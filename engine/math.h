/*
 * Provides small value types with arithmetic by component, and free functions that combine them.
 * Operators return new values, except the compound assignments, which change the vector in place.
 * The y axis points up, and `rotate` takes degrees and converts them to radians for the standard
 * trigonometric functions.
 */
#pragma once
// Small value types shared by the whole runtime: 2D vectors, colours, angles.
#include <cmath>

namespace eng {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Compares exactly, without tolerance, so results of rounding may differ.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    // Spares the square root when only comparing, for instance against a squared radius.
    float lengthSquared() const { return x * x + y * y; }
    Vec2 normalized() const {
        float l = length();
        // Lengths up to 1e-9 give the zero vector, which avoids dividing by zero.
        return l > 1e-9f ? Vec2{x / l, y / l} : Vec2{};
    }
    static constexpr Vec2 zero() { return {0, 0}; }
    static constexpr Vec2 one() { return {1, 1}; }
    static constexpr Vec2 up() { return {0, 1}; }
    static constexpr Vec2 right() { return {1, 0}; }
};

inline constexpr Vec2 scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
inline constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float distance(Vec2 a, Vec2 b) { return (a - b).length(); }

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

// Rotates v by `degrees` counter-clockwise.
inline Vec2 rotate(Vec2 v, float degrees) {
    // Turning (1, 0) by 90 degrees has c near 0 and s near 1, giving about (0, 1).
    float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

struct Color {
    // The default is opaque white; channels are not clamped.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black(float alpha = 1) { return {0, 0, 0, alpha}; }
};

// Not-a-number fails both comparisons and is returned unchanged.
inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// `t` is not clamped: lerp(2, 6, 1.5) gives 2 + 4 * 1.5 = 8.
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 lerp(Vec2 a, Vec2 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

}  // namespace eng
