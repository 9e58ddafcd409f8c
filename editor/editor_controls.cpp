/*
 * Turns pointer events in reference pixels into world-space callbacks for the level editor. The
 * surface passes each press, drag and release straight on. A palette item tells a tap from a drag:
 * pointerDown() stores the start, pointerDrag() sets dragging_ once the pointer is far enough
 * away, and pointerUp() reads that flag to pick a drop or the plain button release.
 */
#include "editor/editor_controls.h"

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/types.h"

ENG_REGISTER_COMPONENT(EditSurface, "EditSurface") {}

ENG_REGISTER_COMPONENT(PaletteItem, "PaletteItem") {
    t.inherits<eng::Button>();
    t.field("templateName", &PaletteItem::templateName);
}

namespace {
// A drag counts once it has gone this far (reference pixels): a thumb's tap wobbles.
constexpr float kDragStartPx = 12.0f;
}  // namespace

eng::Vec2 worldAtReference(eng::Vec2 referencePoint) {
    return eng::screenToWorld({referencePoint.x, eng::kReferenceHeight - referencePoint.y});
}

void EditSurface::pointerDown(eng::Vec2 referencePoint) {
    if (onDown) onDown(worldAtReference(referencePoint));
}

void EditSurface::pointerDrag(eng::Vec2 referencePoint) {
    if (onDrag) onDrag(worldAtReference(referencePoint));
}

void EditSurface::pointerUp(eng::Vec2 referencePoint, bool /*over*/) {
    if (onUp) onUp(worldAtReference(referencePoint));
}

void PaletteItem::pointerDown(eng::Vec2 referencePoint) {
    downAt_ = referencePoint;
    dragging_ = false;
}

void PaletteItem::pointerDrag(eng::Vec2 referencePoint) {
    eng::Vec2 d = referencePoint - downAt_;
    // Compares squared distances: (9, 9) gives 162 against 144 and starts a drag, (8, 8) gives 128
    // and does not. Moving back towards the start does not end a drag.
    if (!dragging_ && d.x * d.x + d.y * d.y > kDragStartPx * kDragStartPx) dragging_ = true;
    if (dragging_ && onDragging) onDragging(templateName, worldAtReference(referencePoint));
}

void PaletteItem::pointerUp(eng::Vec2 referencePoint, bool over) {
    if (dragging_) {
        dragging_ = false;
        if (onDropped) onDropped(templateName, worldAtReference(referencePoint));
        return;
    }
    Button::pointerUp(referencePoint, over);
}
