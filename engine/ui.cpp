// User-interface layout and graphics: rectangles, canvases, images, labels, the grid
// layout and the drawing order of canvases and their graphics.
// Sections: registration; rectangles; graphics; grid layout; drawing order.
#include "engine/ui.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/log.h"
#include "engine/types.h"

namespace eng {

// ---------------- registration ----------------

namespace {
// Works out where UI objects lie on the screen, places children in a grid, and lists canvases and
// graphics in drawing order. A rectangle query climbs the parent chain and builds the layout back
// down from anchors, pivots, sizes and transforms; no result is cached, so a change shows in the
// next query. GridLayout writes the same anchors, sizes and positions those queries read. Canvases
// are collected first and the graphics of one canvas separately, by walks that skip inactive and
// removed objects.
const std::array<const char*, 9> kAlignNames = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                "LowerLeft",  "LowerCenter",  "LowerRight"};
}  // namespace

// An index in kAlignNames is cast straight to the enum, so both must keep the same order:
// "MiddleCenter" is index 4 in each. dest is written only after a match; an unknown name or a
// number such as 9 leaves the target alone and reports an error.
void Codec<TextAlign>::load(std::function<TextAlign*()> dest, const Json& j, FieldLoader& loader) {
    if (j.is_string()) {
        std::string name = j.get<std::string>();
        for (std::size_t i = 0; i < kAlignNames.size(); ++i)
            if (name == kAlignNames[i]) {
                *dest() = static_cast<TextAlign>(i);
                return;
            }
    } else if (j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() < static_cast<int>(kAlignNames.size())) {
        *dest() = static_cast<TextAlign>(j.get<int>());
        return;
    }
    loader.error("expects an alignment: UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, "
                 "MiddleRight, LowerLeft, LowerCenter or LowerRight");
}

ENG_REGISTER_COMPONENT(RectTransform, "RectTransform") {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("sizeDelta", &RectTransform::sizeDelta);
}

ENG_REGISTER_COMPONENT(Canvas, "Canvas") { t.field("sortingOrder", &Canvas::sortingOrder); }

ENG_REGISTER_COMPONENT(Image, "Image") {
    t.field("tint", &Image::tint);
    t.field("raycastTarget", &Image::raycastTarget);
    t.field("sprite", &Image::sprite);
    t.field("preserveAspect", &Image::preserveAspect);
}

ENG_REGISTER_COMPONENT(Text, "Text") {
    t.field("tint", &Text::tint);
    t.field("raycastTarget", &Text::raycastTarget);
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize);
    t.field("alignment", &Text::alignment);
    t.field("bold", &Text::bold);
    t.field("wrap", &Text::wrap);
    t.field("outlineWidth", &Text::outlineWidth);
    t.field("outlineColor", &Text::outlineColor);
}

ENG_REGISTER_COMPONENT(GridLayout, "GridLayout") {
    t.field("cellSize", &GridLayout::cellSize);
    t.field("spacing", &GridLayout::spacing);
    t.field("columns", &GridLayout::columns);
    t.field("centered", &GridLayout::centered);
}

// ---------------- rectangles ----------------

namespace {

// A UI object's rectangle in its parent's unscaled space, and the map from that space to
// reference pixels (screen = origin + scale * point, per axis).
struct Layout {
    RectTransform::Rect local{0, 0, kReferenceWidth, kReferenceHeight};
    Vec2 origin{0, 0};
    Vec2 scale{1, 1};

    RectTransform::Rect screen() const {
        RectTransform::Rect r{origin.x + scale.x * local.x, origin.y + scale.y * local.y, scale.x * local.w,
                              scale.y * local.h};
        // A negative scale or size mirrors the rectangle; turning it round keeps contains()
        // usable: x 100, w -40 becomes x 60, w 40.
        if (r.w < 0) r.x += r.w, r.w = -r.w;
        if (r.h < 0) r.y += r.h, r.h = -r.h;
        return r;
    }
};

// Looks at the direct parent only. A canvas under an object with a RectTransform is laid out like
// other rectangles instead of filling the screen.
bool isRootCanvas(const GameObject& g) {
    if (!g.getComponent<Canvas>()) return false;
    return !g.parent() || !g.parent()->getComponent<RectTransform>();
}

Layout layoutOf(const GameObject& g) {
    auto* rt = g.getComponent<RectTransform>();
    if (!rt || isRootCanvas(g)) {
        // Objects without a rectangle share their parent's; a canvas root is the screen.
        if (!rt && g.parent() && !isRootCanvas(g)) return layoutOf(*g.parent());
        return Layout{};
    }
    Layout parent = g.parent() ? layoutOf(*g.parent()) : Layout{};
    const RectTransform::Rect& p = parent.local;
    // Rectangles stay in the root's unscaled coordinates, not relative to the parent's corner,
    // hence the p.x and p.y terms.
    Vec2 amin{p.x + rt->anchorMin.x * p.w, p.y + rt->anchorMin.y * p.h};
    Vec2 amax{p.x + rt->anchorMax.x * p.w, p.y + rt->anchorMax.y * p.h};
    // Anchors 0 to 1 in a 1280 wide parent with sizeDelta.x -40 give 1240; equal anchors leave
    // sizeDelta as the size.
    Vec2 size = (amax - amin) + rt->sizeDelta;
    Vec2 reference = amin + eng::scale(amax - amin, rt->pivot);
    Vec2 pivotAt = reference + g.transform().localPosition();
    Layout out;
    out.local = {pivotAt.x - rt->pivot.x * size.x, pivotAt.y - rt->pivot.y * size.y, size.x, size.y};
    // Scaling about the pivot, composed with the parent's map.
    Vec2 s = g.transform().localScale();
    // A point q scaled about the pivot lands at (pivotAt - s * pivotAt) + s * q; the bracket then
    // goes through the parent's map. With pivotAt.x 640, s 0.5 and an unscaled parent, origin.x is
    // 320, so 640 stays put and 530 moves to 585.
    out.origin = parent.origin + eng::scale(parent.scale, pivotAt - eng::scale(s, pivotAt));
    out.scale = eng::scale(parent.scale, s);
    return out;
}

}  // namespace

// Edges count as inside, so a point on the shared edge of two touching rectangles is in both. A
// negative w or h would match nothing.
bool RectTransform::Rect::contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }

Vec2 RectTransform::anchoredPosition() const { return transform().localPosition(); }
void RectTransform::setAnchoredPosition(Vec2 p) { transform().setLocalPosition(p); }

// Pivot and scale are kept: the fit holds for any pivot, but a scale other than 1 still changes
// the area covered.
void RectTransform::stretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    setAnchoredPosition({0, 0});
}

RectTransform::Rect RectTransform::referenceRect() const { return layoutOf(*gameObject()).screen(); }

// Leaves scale out, unlike referenceRect, because children are laid out in unscaled space.
Vec2 RectTransform::rectSize() const {
    auto r = layoutOf(*gameObject()).local;
    return {r.w, r.h};
}

RectTransform::Rect uiRectOf(const GameObject& g) { return layoutOf(g).screen(); }

// ---------------- graphics ----------------

Selectable* Graphic::owningControl() const {
    // The search ends at the direct parent, so a label two levels below a button has no owning
    // control.
    if (auto* own = getComponent<Selectable>()) return own;
    GameObject* parent = gameObject()->parent();
    return parent ? parent->getComponent<Selectable>() : nullptr;
}

// ---------------- grid layout ----------------

void GridLayout::arrange() {
    std::vector<RectTransform*> cells;
    // Filtering before counting lets later cells close up over hidden or removed children.
    for (auto& child : gameObject()->children())
        if (child->activeSelf() && !child->removalPending())
            if (auto* rt = child->getComponent<RectTransform>()) cells.push_back(rt);
    if (cells.empty()) return;
    // Zero or negative columns act as one, which also keeps the divisions below valid.
    int cols = std::max(1, columns);
    int count = static_cast<int>(cells.size());
    // Two cells with columns set to 6 are centred as a block of two.
    int usedCols = std::min(cols, count);
    int rows = count / cols + (count % cols != 0);  // rounded up without overflowing at huge counts
    Vec2 area{kReferenceWidth, kReferenceHeight};
    if (auto* own = getComponent<RectTransform>()) area = own->rectSize();
    Vec2 block{usedCols * cellSize.x + (usedCols - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
    Vec2 offset = centered ? (area - block) * 0.5f : Vec2{};
    for (int i = 0; i < count; ++i) {
        RectTransform* rt = cells[static_cast<std::size_t>(i)];
        int col = i % cols, row = i / cols;
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->sizeDelta = cellSize;
        float left = offset.x + static_cast<float>(col) * (cellSize.x + spacing.x);
        float top = offset.y + static_cast<float>(row) * (cellSize.y + spacing.y);
        // The anchor is the parent's top-left corner with y up, so going down is negative. With
        // 100 x 100 cells, spacing 10, a centred pivot and no offset, column 1 of row 1 has left
        // and top 110 and lands at (160, -160).
        Vec2 at{left + rt->pivot.x * cellSize.x, -(top + (1 - rt->pivot.y) * cellSize.y)};
        // arrange() runs on each lateUpdate; a settled grid leaves the transforms unwritten.
        if (!(rt->anchoredPosition() == at)) rt->setAnchoredPosition(at);
    }
}

// ---------------- drawing order ----------------

namespace {
void collectCanvases(GameObject& g, std::vector<Canvas*>& out) {
    if (!g.activeSelf() || g.removalPending()) return;
    // A disabled canvas is left out, but the walk still goes on to canvases below it.
    for (auto& c : g.components())
        if (auto* canvas = dynamic_cast<Canvas*>(c.get()); canvas && canvas->isActiveAndEnabled()) out.push_back(canvas);
    for (auto& child : g.children()) collectCanvases(*child, out);
}

void collectGraphics(GameObject& g, const GameObject& canvasObject, std::vector<Graphic*>& out) {
    if (!g.activeSelf() || g.removalPending()) return;
    // The starting canvas is exempt. An enabled nested canvas ends the walk, as its graphics come
    // with its own turn; a disabled one doesn't, so its graphics join the outer canvas.
    if (&g != &canvasObject)
        if (auto* nested = g.getComponent<Canvas>(); nested && nested->enabled()) return;
    for (auto& c : g.components())
        if (auto* graphic = dynamic_cast<Graphic*>(c.get()); graphic && graphic->enabled() && !graphic->removalPending())
            out.push_back(graphic);
    for (auto& child : g.children()) collectGraphics(*child, canvasObject, out);
}
}  // namespace

std::vector<Canvas*> canvasesInDrawOrder() {
    std::vector<Canvas*> out;
    Runtime* rt = Runtime::current();
    if (!rt) return out;
    for (auto& root : rt->roots()) collectCanvases(*root, out);
    // Stability matters: canvases with equal sortingOrder keep the scene order of the walk.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

std::vector<Graphic*> graphicsInDrawOrder(const Canvas& canvas) {
    std::vector<Graphic*> out;
    collectGraphics(*canvas.gameObject(), *canvas.gameObject(), out);
    return out;
}

}  // namespace eng
