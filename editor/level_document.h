#pragma once
// The level being edited: a scene document in the game's own format ({"objects": [...]}),
// changed piece by piece, and the history of its versions for undo and redo.
//
// A piece is a root object a player placed: a template instance ("template", "name",
// "position", "rotation", "scale", "set", "overrides") or, in a shipped level, a plain object
// with its components. The level's furniture (its camera, the object with the level
// controller's `GameMain`, the "GameUI" overlay) is kept as it is and never shown as a piece.
// Pieces are known by their names, which the document keeps unique.
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/types.h"

class LevelDocument {
public:
    // A new level: the camera, the level controller, the overlay and the fail area below
    // the screen, with nothing to play yet.
    static LevelDocument blank();
    // Reads a scene document; nothing (and `error` says why) when it is no level document.
    static std::optional<LevelDocument> fromText(const std::string& text, const std::string& label, std::string& error);

    const eng::Json& json() const { return doc_; }
    std::string text() const;  // the file as saved
    bool operator==(const LevelDocument& o) const { return doc_ == o.doc_; }

    // ---- pieces ----
    std::vector<std::string> pieceNames() const;
    bool hasPiece(const std::string& name) const;
    const eng::Json* piece(const std::string& name) const;
    eng::Vec2 position(const std::string& name) const;
    float rotation(const std::string& name) const;
    float scale(const std::string& name) const;  // the x scale

    // Adds an instance of `templateName` at `position`; its new unique name.
    std::string addPiece(const std::string& templateName, eng::Vec2 position);
    void move(const std::string& name, eng::Vec2 position);
    void rotate(const std::string& name, float degrees);      // by, kept in [0, 360)
    void scaleBy(const std::string& name, float factor);      // kept from 0.25 to 4
    // Removes the piece and every reference other pieces hold to it.
    void remove(const std::string& name);
    // A copy of the piece beside it; the copy's name.
    std::string duplicate(const std::string& name, eng::Vec2 offset);
    // Sets a field of a component of the piece, on the piece itself (`childPath` empty) or
    // on a descendant ("switch"). False when the piece has no such place to write it.
    bool setField(const std::string& name, const std::string& childPath, const std::string& type,
                  const std::string& field, const eng::Json& value);

    // The document without its furniture: what the editor shows while editing.
    std::string editViewText() const;
    // True when the root entry is furniture.
    static bool isFurniture(const eng::Json& entry);

private:
    eng::Json* findPiece(const std::string& name);
    std::string uniqueName(const std::string& base) const;
    std::size_t insertionIndex() const;  // before the overlay, so it stays drawn last
    eng::Json doc_ = {{"objects", eng::Json::array()}};
};

// Versions of the document: each change pushes one; undo and redo walk them.
class EditHistory {
public:
    explicit EditHistory(LevelDocument first) : versions_{std::move(first)} {}
    const LevelDocument& current() const { return versions_[at_]; }
    // Records a new version (dropping what could be redone); nothing when it is unchanged.
    void push(LevelDocument next);
    bool canUndo() const { return at_ > 0; }
    bool canRedo() const { return at_ + 1 < versions_.size(); }
    bool undo();
    bool redo();

private:
    static constexpr std::size_t kMaxVersions = 200;
    std::vector<LevelDocument> versions_;
    std::size_t at_ = 0;
};
