#pragma once
// The editor's two touch controls: the surface over the level that takes presses, drags
// and releases on the pieces, and a palette item that places its piece where it is dropped
// (or, tapped, in the middle of the level).
#include <functional>
#include <string>

#include "engine/ui.h"

// Reports presses over the level to the editor, in world units.
class EditSurface : public eng::Selectable {
public:
    std::function<void(eng::Vec2 world)> onDown, onDrag;
    std::function<void(eng::Vec2 world)> onUp;

    void pointerDown(eng::Vec2 referencePoint) override;
    void pointerDrag(eng::Vec2 referencePoint) override;
    void pointerUp(eng::Vec2 referencePoint, bool over) override;
};

// One piece of the palette. A drag out of the palette carries the piece to where it is let
// go; a tap (or a replay's click) places it in the middle of the level.
class PaletteItem : public eng::Button {
public:
    std::string templateName;
    std::function<void(const std::string& templateName, eng::Vec2 world)> onDragging;
    std::function<void(const std::string& templateName, eng::Vec2 world)> onDropped;

    void pointerDown(eng::Vec2 referencePoint) override;
    void pointerDrag(eng::Vec2 referencePoint) override;
    void pointerUp(eng::Vec2 referencePoint, bool over) override;

private:
    eng::Vec2 downAt_;
    bool dragging_ = false;
};

// Reference pixels (y up) to the world under them, through the main camera.
eng::Vec2 worldAtReference(eng::Vec2 referencePoint);
