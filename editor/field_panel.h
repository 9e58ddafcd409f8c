#pragma once
// The selected piece's fields, one row each, built from what the component registry says
// of every component on the piece and below it: numbers step with - and +, switches flip
// when their value is tapped, references are picked by pressing the piece they lead to.
#include <set>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/types.h"

class LevelEditor;

class FieldPanel {
public:
    FieldPanel(LevelEditor& editor, eng::GameObject* rows, std::set<std::string> hiddenTypes);
    // Rows for the piece (none when `root` is null).
    void show(const std::string& piece, eng::GameObject* root);
    void clear();
    // Rows that fit the panel; the rest scroll in with the page buttons.
    void page(int by);

    // The step - and + take for a number now at `value`.
    static double stepFor(double value, bool integer);
    // The value as a row shows it.
    static std::string describe(const eng::Json& value, eng::FieldKind kind);

private:
    struct Row {
        std::string child, type, field;
        eng::FieldKind kind = eng::FieldKind::Other;
        int axis = -1;  // 0 or 1 for one coordinate of a point
        bool header = false;
        std::string label, valueText;
        eng::Json value;
    };
    void collect(eng::GameObject& g, const std::string& child);
    void addFieldRows(const eng::Component& c, const eng::TypeInfo& info, const std::string& child);
    void layout();
    void change(const Row& row, int direction);  // -1, +1; 0 taps the value

    LevelEditor& editor_;
    eng::Ref<eng::GameObject> rows_;
    std::set<std::string> hidden_;
    std::string piece_;
    std::vector<Row> model_;
    std::vector<eng::Ref<eng::GameObject>> shown_;
    int first_ = 0;
    static constexpr int kRowsShown = 11;
};
