#pragma once
// The level editor: a palette of the game's pieces, the level they are placed in, the
// selected piece's fields, undo and redo, play at once, and save into the player's levels.
//
// Sections: start and the palette; pointer and keys; pieces (select, move, change);
// the field panel; play and stop; save.
#include <memory>
#include <optional>
#include <set>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/level_document.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui.h"

class FieldPanel;

class LevelEditor : public eng::Component {
public:
    eng::Ref<eng::GameObject> editorUi;      // the palette, toolbar and fields: hidden while playing
    eng::Ref<eng::GameObject> playUi;        // the stop button: shown while playing
    eng::Ref<eng::GameObject> paletteItems;  // its inactive child "paletteItem" is the model of each item
    eng::Ref<eng::GameObject> fieldRows;     // its inactive child "fieldRow" is the model of each row
    eng::Ref<eng::Text> fieldTitle;
    eng::Ref<eng::Text> statusText;
    eng::Ref<eng::GameObject> surface;       // the EditSurface over the level
    eng::Ref<eng::GameObject> selection;     // the frame round the selected piece
    eng::Ref<eng::GameObject> grid;          // the snapping grid, shown while it is on
    eng::Ref<eng::GameObject> editCamera;
    eng::Ref<eng::GameObject> texts;  // the editor's text tables: handed to the level while it plays
    std::string paletteFile = "data/editor_palette";
    float gridStep = 0.5f;
    float nudgeStep = 0.1f;  // an arrow key's step with the grid off

    LevelEditor();
    ~LevelEditor() override;

    void start() override;
    void update() override;
    void onDestroy() override;

    void buttonHandler(eng::GameObject* button);  // the toolbar and the stop button

    // ---- for tests and the field panel ----
    const LevelDocument& document() const;
    const std::string& selectedPiece() const { return selected_; }
    bool isPlaying() const { return playing_; }
    const std::string& savePath() const { return savePath_; }
    void select(const std::string& piece);
    void commit(LevelDocument next, const std::string& selectAfter);
    // Waits for the next piece pressed to fill a reference field (a list gains or loses it).
    void beginPick(const std::string& child, const std::string& type, const std::string& field, bool list);
    // Shows the text of `key` in the player's language on the status line (and logs it), its
    // "{1}", "{2}" ... marks replaced by `values` in order.
    void showStatus(const std::string& key, std::initializer_list<std::string> values = {});
    eng::GameObject* viewRoot(const std::string& piece) const;

    bool save();
    void play();
    void stop();
    void undo();
    void redo();

private:
    void openDocument();
    std::string logLabel() const;
    void buildPalette();
    static void labelPaletteItem(eng::GameObject& item, const std::string& key);
    void wireSurface();
    void rebuildView();
    void clearView();
    void readKeys();
    void nudge(eng::Vec2 by);

    std::string pieceAt(eng::Vec2 world) const;
    void pressAt(eng::Vec2 world);
    void dragTo(eng::Vec2 world);
    void releaseAt(eng::Vec2 world);
    void place(const std::string& templateName, eng::Vec2 world);
    void showPlacing(eng::Vec2 world);
    eng::Vec2 snap(eng::Vec2 p) const;
    bool overLevel(eng::Vec2 world) const;
    void frameSelection();
    void restartPlay();
    void finishPick(const std::string& piece);

    std::unique_ptr<EditHistory> history_;
    std::unique_ptr<FieldPanel> fields_;
    std::vector<eng::Ref<eng::GameObject>> view_;
    std::string selected_;
    std::string savePath_;
    std::string levelName_;
    std::string openedFrom_;  // the file the level came from; empty for a new one
    bool gridOn_ = true;
    bool movingPiece_ = false;
    bool moved_ = false;
    eng::Vec2 grabOffset_;
    struct Pick {
        std::string child, type, field;
        bool list = false;
    };
    std::optional<Pick> pick_;
    bool playing_ = false;
    std::set<const eng::GameObject*> rootsBeforePlay_;
};
