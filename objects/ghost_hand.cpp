/*
 * Draws a hand, a press ring and a fading trail as child sprites, posed anew by each call of show.
 * build must run first, since show returns at once without a root. show compares the new press
 * state with the last one to restart the ring and trail, then records the fingertip in a history
 * that drawTrail turns into dots. hide also resets the press, so the next pressed show counts as a
 * fresh one.
 */
#include "objects/ghost_hand.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"
#include "engine/sprite.h"

namespace Brellora {

namespace {
constexpr float kHandAlpha = 0.85f;
constexpr float kPressedScale = 0.86f;    // the hand dips when it presses
constexpr double kRingOpenSec = 0.25;     // the ring opens under a fresh press
constexpr double kTrailStepSec = 0.04;    // a trail dot every this many seconds of dragging
constexpr float kTrailMinStep = 0.05f;    // world units; a still finger leaves no trail
// About 0.48 across and 0.95 up the sprite. With the pivot here, setting the hand's position puts
// its fingertip on the target, and the lean and the dip leave that point in place.
const eng::Vec2 kFingertipPivot{31.0f / 64.0f, 1.0f - 3.0f / 64.0f};
const eng::Color kTrailColour{0.75f, 0.9f, 1.0f, 1.0f};
}  // namespace

eng::GameObject* GhostHandView::makeSprite(eng::GameObject& parent, const char* name, const char* sprite, eng::Vec2 size,
                                           int order) {
    eng::GameObject* g = eng::runtime().createObject(name, &parent.transform());
    auto* r = g->addComponent<eng::SpriteRenderer>();
    r->sprite = sprite;
    r->size = size;
    r->sortingOrder = order;
    return g;
}

void GhostHandView::build(eng::GameObject& owner) {
    eng::GameObject* root = eng::runtime().createObject("ghostHand", &owner.transform());
    root_ = root;
    for (int i = 0; i < kTrailDots; ++i) {
        eng::GameObject* dot = makeSprite(*root, "trail", "particle", {0.32f, 0.32f}, kSortingOrder);
        dot->getComponent<eng::SpriteRenderer>()->tint = kTrailColour;
        dots_[static_cast<std::size_t>(i)] = dot;
    }
    // The rising sorting orders draw the ring over the trail and the hand over both.
    ring_ = makeSprite(*root, "ring", "ghost_ring", {kRingSize, kRingSize}, kSortingOrder + 1);
    eng::GameObject* hand = makeSprite(*root, "hand", "ghost_hand", {kHandSize, kHandSize}, kSortingOrder + 2);
    hand->getComponent<eng::SpriteRenderer>()->pivot = kFingertipPivot;
    hand_ = hand;
    hide();
}

void GhostHandView::setAlpha(eng::GameObject* g, float alpha) {
    if (!g) return;
    auto* r = g->getComponent<eng::SpriteRenderer>();
    if (!r) return;
    r->tint.a = eng::clamp01(alpha);
    // An object too faint to see is switched off altogether, and the next larger alpha switches it
    // on again.
    g->setActive(alpha > 0.001f);
}

void GhostHandView::show(eng::Vec2 tip, bool pressed, float alpha, double dt) {
    if (!root_) return;
    // Only the change from released to pressed restarts the ring; a held press lets its clock run
    // on.
    if (pressed && !pressed_) {
        pressClock_ = 0;
        trailCount_ = 0;
    }
    if (!pressed) trailCount_ = 0;
    pressClock_ += dt;
    tip_ = tip;
    pressed_ = pressed;
    visible_ = alpha > 0.001f;

    // The hand leans a little, as a right hand does, and dips while it presses.
    if (eng::GameObject* hand = hand_.get()) {
        hand->transform().setPosition(tip);
        hand->transform().setLocalRotation(12);
        const float s = pressed ? kPressedScale : 1.0f;
        hand->transform().setLocalScale({s, s});
        setAlpha(hand, alpha * kHandAlpha);
    }
    if (eng::GameObject* ring = ring_.get()) {
        ring->transform().setPosition(tip);
        // The ring grows from 0.4 to full size while the pulse swings between 0.8 and 1. At 0.125
        // seconds open is 0.5, so the scale is 0.7 times the pulse.
        const float open = static_cast<float>(std::min(1.0, pressClock_ / kRingOpenSec));
        const float pulse = 0.9f + 0.1f * std::sin(static_cast<float>(pressClock_) * 8.0f);
        const float s = pressed ? (0.4f + 0.6f * open) * pulse : 0.0f;
        ring->transform().setLocalScale({s, s});
        setAlpha(ring, pressed ? alpha * 0.9f : 0.0f);
    }
    trailClock_ += dt;
    if (pressed && trailClock_ >= kTrailStepSec) {
        // The clock restarts even when the finger has hardly moved, and one call adds at most one
        // point however long dt is.
        trailClock_ = 0;
        if (trailCount_ == 0 || eng::distance(trail_[0], tip) >= kTrailMinStep) {
            // Shifts from the oldest end down, so each point is copied before it is overwritten;
            // slot 0 is then free for the newest.
            for (int i = kTrailDots - 1; i > 0; --i) trail_[static_cast<std::size_t>(i)] = trail_[static_cast<std::size_t>(i - 1)];
            trail_[0] = tip;
            trailCount_ = std::min(trailCount_ + 1, kTrailDots);
        }
    }
    drawTrail(alpha);
}

void GhostHandView::drawTrail(float alpha) {
    for (int i = 0; i < kTrailDots; ++i) {
        eng::GameObject* dot = dots_[static_cast<std::size_t>(i)].get();
        if (!dot) continue;
        // Slot 0, the newest point, is never drawn, so the trail needs two points before a dot
        // shows.
        if (i >= trailCount_ || i == 0) {
            setAlpha(dot, 0);
            continue;
        }
        dot->transform().setPosition(trail_[static_cast<std::size_t>(i)]);
        // Older dots are smaller and fainter: halfway along, fade is 0.5, giving half size and 0.8
        // * 0.5 = 0.4 of the given alpha.
        const float fade = 1.0f - static_cast<float>(i) / kTrailDots;
        dot->transform().setLocalScale({fade, fade});
        setAlpha(dot, alpha * 0.8f * fade);
    }
}

void GhostHandView::hide() {
    visible_ = false;
    pressed_ = false;
    trailCount_ = 0;
    setAlpha(hand_.get(), 0);
    setAlpha(ring_.get(), 0);
    for (auto& d : dots_) setAlpha(d.get(), 0);
}

}  // namespace Brellora
