/*
 * Builds the rows for one piece's fields and turns presses on them into document edits. show()
 * walks the live objects with collect() into model_, and layout() makes widgets for the slice that
 * begins at first_. A press reaches change(), which derives the next JSON value from the row's
 * stored one and commits an edited copy of the document; picks go to the editor's beginPick()
 * instead. clear() resets the model, piece, start and widgets together, so callers save what they
 * need first.
 */
#include "editor/field_panel.h"

#include <cmath>
#include <iomanip>
#include <sstream>
#include <typeindex>

#include "editor/level_editor.h"
#include "engine/gameobject.h"
#include "engine/runtime.h"
#include "engine/ui.h"

using eng::FieldKind;
using eng::Json;

namespace {

constexpr float kRowPitchPx = 50.0f;
constexpr float kFirstRowY = 215.0f;

// Four significant digits, not four decimals: 12.346 shows as 12.35 and 123456 as 1.235e+05. Only
// the text is shortened; steps start from the full number in Row::value.
std::string number(double v) {
    std::ostringstream out;
    out << std::setprecision(4) << v;
    return out.str();
}

eng::Text* textOf(eng::GameObject* row, const char* child) {
    eng::Transform* t = row ? row->transform().find(child) : nullptr;
    return t ? t->gameObject().getComponent<eng::Text>() : nullptr;
}

eng::Button* buttonOf(eng::GameObject* row, const char* child) {
    eng::Transform* t = row ? row->transform().find(child) : nullptr;
    return t ? t->gameObject().getComponent<eng::Button>() : nullptr;
}

void showChild(eng::GameObject* row, const char* child, bool on) {
    if (eng::Transform* t = row->transform().find(child)) t->gameObject().setActive(on);
}

}  // namespace

FieldPanel::FieldPanel(LevelEditor& editor, eng::GameObject* rows, std::set<std::string> hiddenTypes)
    : editor_(editor), rows_(rows), hidden_(std::move(hiddenTypes)) {}

// The step follows the size of the value before the press, sign ignored. Around a threshold the
// two directions differ: a non-integer 10 steps down to 9, but 9 steps up to 9.1.
double FieldPanel::stepFor(double value, bool integer) {
    if (integer) return 1;
    double a = std::abs(value);
    if (a >= 100) return 10;
    if (a >= 10) return 1;
    return 0.1;
}

std::string FieldPanel::describe(const Json& value, FieldKind kind) {
    if (value.is_null()) return kind == FieldKind::Reference ? "none" : "-";
    switch (kind) {
        case FieldKind::Bool: return value.get<bool>() ? "on" : "off";
        case FieldKind::Int:
        case FieldKind::Float: return number(value.get<double>());
        case FieldKind::String: return "\"" + value.get<std::string>() + "\"";
        case FieldKind::Reference: return value.get<std::string>();
        case FieldKind::List: {
            if (value.empty()) return "none";
            std::string out;
            for (const Json& v : value) {
                std::string item = v.is_string() ? v.get<std::string>() : v.is_number() ? number(v.get<double>()) : "...";
                out += (out.empty() ? "" : " ") + item;
            }
            // Up to 24 bytes stay whole; longer text keeps its first 22 plus the dots, 25 in all.
            return out.size() > 24 ? out.substr(0, 22) + "..." : out;
        }
        default: return value.dump();
    }
}

void FieldPanel::clear() {
    for (auto& r : shown_)
        if (eng::GameObject* g = r.get()) {
            g->setActive(false);
            eng::destroy(g);
        }
    shown_.clear();
    model_.clear();
    piece_.clear();
    first_ = 0;
}

void FieldPanel::show(const std::string& piece, eng::GameObject* root) {
    // Read before clear(), which resets both piece_ and first_. Showing the same piece again keeps
    // its place in the list; another piece starts at the top.
    int keepFirst = piece == piece_ ? first_ : 0;
    clear();
    if (!root) return;
    piece_ = piece;
    collect(*root, "");
    first_ = keepFirst < static_cast<int>(model_.size()) ? keepFirst : 0;
    layout();
}

void FieldPanel::page(int by) {
    if (model_.empty()) return;
    // A page moves by 10 of the 11 rows, so one row stays in view. With 30 rows the last start is
    // 19: forward from 0 gives 10, then 19 by the clamp, and back from there gives 9.
    int last = std::max(0, static_cast<int>(model_.size()) - kRowsShown);
    first_ = std::clamp(first_ + by * (kRowsShown - 1), 0, last);
    // clear() empties the model along with the widgets, so these are saved and put back. The
    // values are not read from the objects again.
    std::vector<Row> keep = model_;
    std::string piece = piece_;
    int first = first_;
    clear();
    model_ = std::move(keep);
    piece_ = piece;
    first_ = first;
    layout();
}

// Depth first: an object's own components come before its children. The path leaves out the piece
// itself, so "arm" below the piece and "hand" below that give "arm/hand", the form
// LevelDocument::setField() takes. A component that is unregistered or hidden is skipped, but the
// children are still visited.
void FieldPanel::collect(eng::GameObject& g, const std::string& child) {
    for (const auto& owned : g.components()) {
        const eng::Component* c = owned.get();
        const eng::TypeInfo* info = eng::registry::find(std::type_index(typeid(*c)));
        if (!info || hidden_.count(info->name)) continue;
        Row header;
        header.header = true;
        header.label = (child.empty() ? piece_ : child) + ": " + info->name;
        model_.push_back(header);
        addFieldRows(*c, *info, child);
    }
    for (const auto& owned : g.children()) {
        eng::GameObject& kid = *owned;
        collect(kid, child.empty() ? kid.name() : child + "/" + kid.name());
    }
}

void FieldPanel::addFieldRows(const eng::Component& c, const eng::TypeInfo& info, const std::string& child) {
    for (const eng::FieldInfo& f : info.fields) {
        if (!f.save) continue;
        Json value = f.save(c);
        // The row keeps the whole JSON value. Both axis rows of a point do too, so change() can
        // alter one coordinate and write back the pair.
        Row row{child, info.name, f.name, f.kind, -1, false, f.name, {}, value};
        if (f.kind == FieldKind::Vec2 && value.is_array()) {
            for (int axis = 0; axis < 2; ++axis) {
                Row r = row;
                r.axis = axis;
                r.label = f.name + (axis == 0 ? ".x" : ".y");
                r.valueText = number(value[static_cast<std::size_t>(axis)].get<double>());
                model_.push_back(r);
            }
            continue;
        }
        if (f.kind == FieldKind::Other || f.kind == FieldKind::Color) continue;
        if (f.kind == FieldKind::List && !value.is_array()) continue;
        row.valueText = describe(value, f.kind);
        model_.push_back(row);
    }
}

void FieldPanel::layout() {
    eng::GameObject* holder = rows_.get();
    eng::Transform* model = holder ? holder->transform().find("fieldRow") : nullptr;
    if (!model) return;
    const int end = std::min(static_cast<int>(model_.size()), first_ + kRowsShown);
    for (int i = first_; i < end; ++i) {
        const Row& row = model_[static_cast<std::size_t>(i)];
        eng::GameObject* g = eng::runtime().instantiate(model->gameObject(), &holder->transform());
        // Names and heights count from the top of the page, not of the model: with first_ at 10,
        // model row 12 becomes "row2" at 215 - 2 * 50 = 115.
        g->setName("row" + std::to_string(i - first_));
        g->transform().setLocalPosition({0, kFirstRowY - kRowPitchPx * static_cast<float>(i - first_)});
        g->setActive(true);
        shown_.emplace_back(g);
        if (eng::Text* label = textOf(g, "label")) {
            label->text = row.label;
            if (row.header) label->bold = true;
        }
        if (eng::Text* value = textOf(g, "value/text")) value->text = row.header ? "" : row.valueText;
        const bool numeric = row.kind == FieldKind::Int || row.kind == FieldKind::Float || row.kind == FieldKind::Vec2;
        const bool picks = row.kind == FieldKind::Reference || row.kind == FieldKind::List;
        showChild(g, "btnMinus", !row.header && numeric);
        showChild(g, "btnPlus", !row.header && numeric);
        showChild(g, "btnPick", !row.header && picks);
        if (row.header) continue;
        // The handlers hold their own copy, because a reference into model_ would dangle once
        // clear() empties it.
        Row copy = row;
        if (eng::Button* b = buttonOf(g, "btnMinus")) b->onClick.push_back([this, copy](eng::GameObject&) { change(copy, -1); });
        if (eng::Button* b = buttonOf(g, "btnPlus")) b->onClick.push_back([this, copy](eng::GameObject&) { change(copy, +1); });
        if (eng::Button* b = buttonOf(g, "value")) b->onClick.push_back([this, copy](eng::GameObject&) { change(copy, 0); });
        if (eng::Button* b = buttonOf(g, "btnPick"))
            b->onClick.push_back([this, copy](eng::GameObject&) {
                editor_.beginPick(copy.child, copy.type, copy.field, copy.kind == FieldKind::List);
            });
    }
}

void FieldPanel::change(const Row& row, int direction) {
    Json next = row.value;
    switch (row.kind) {
        case FieldKind::Bool:
            if (direction != 0) return;
            next = !(row.value.is_boolean() && row.value.get<bool>());
            break;
        case FieldKind::Int:
        case FieldKind::Float: {
            if (direction == 0) return;
            double v = row.value.get<double>();
            double step = stepFor(v, row.kind == FieldKind::Int);
            double n = v + direction * step;
            // Rounding to thousandths keeps repeated steps of 0.1 from piling up binary error, as
            // in 0.30000000000000004.
            if (row.kind == FieldKind::Int) next = static_cast<long long>(std::llround(n));
            else next = std::round(n * 1000.0) / 1000.0;
            break;
        }
        case FieldKind::Vec2: {
            if (direction == 0) return;
            double v = row.value[static_cast<std::size_t>(row.axis)].get<double>();
            next[static_cast<std::size_t>(row.axis)] = std::round((v + direction * stepFor(v, false)) * 1000.0) / 1000.0;
            break;
        }
        case FieldKind::Reference:
            if (direction != 0) return;
            next = nullptr;  // a tap on the value clears it; "pick" sets it
            break;
        default: return;
    }
    LevelDocument doc = editor_.document();
    // The edit goes into a local copy, so a refused one leaves the editor's document as it was and
    // commits nothing.
    if (!doc.setField(piece_, row.child, row.type, row.field, next)) {
        editor_.showStatus("editorStatusFieldLocked");
        return;
    }
    editor_.commit(std::move(doc), piece_);
}
