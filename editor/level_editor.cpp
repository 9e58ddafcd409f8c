/*
 * Runs an editing session on one level document. Key presses, surface gestures, palette items and
 * toolbar buttons each copy the current document, change the copy and hand it to commit, which
 * records the version and rebuilds the objects on show from it. Those objects are a throwaway
 * view, so a pointer into them is stale after a commit, undo or redo. start must run first, as it
 * creates the history that the rest reads. Play swaps the view for the whole level and stop
 * rebuilds the view from the untouched document. Saving first builds a trial copy and refuses a
 * level that fails the checks.
 */
#include "editor/level_editor.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "editor/editor_controls.h"
#include "editor/field_panel.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/load_check.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_loader.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "engine/types.h"
#include "state/game_data.h"
#include "state/game_manager.h"
#include "state/localization.h"
#include "state/user_levels.h"

ENG_REGISTER_COMPONENT(LevelEditor, "LevelEditor") {
    t.field("editorUi", &LevelEditor::editorUi);
    t.field("playUi", &LevelEditor::playUi);
    t.field("paletteItems", &LevelEditor::paletteItems);
    t.field("fieldRows", &LevelEditor::fieldRows);
    t.field("fieldTitle", &LevelEditor::fieldTitle);
    t.field("statusText", &LevelEditor::statusText);
    t.field("surface", &LevelEditor::surface);
    t.field("selection", &LevelEditor::selection);
    t.field("grid", &LevelEditor::grid);
    t.field("editCamera", &LevelEditor::editCamera);
    t.field("texts", &LevelEditor::texts);
    t.field("paletteFile", &LevelEditor::paletteFile);
    t.field("gridStep", &LevelEditor::gridStep);
    t.field("nudgeStep", &LevelEditor::nudgeStep);
    t.message("buttonHandler", &LevelEditor::buttonHandler);
}

namespace fs = std::filesystem;
using eng::Json;
using eng::Vec2;

namespace {

// The level's own screen: 32 x 18 units round the origin.
constexpr float kLevelHalfWidth = 16.0f;
constexpr float kLevelHalfHeight = 9.0f;
// Applied as a negative turn, so one press takes a piece from 0 to 345 degrees, and 24 presses
// bring it back.
constexpr float kRotateStepDeg = 15.0f;
// Growing multiplies by 1.25 and shrinking by 1 / 1.25 = 0.8, so one press undoes the other unless
// the document's scale limits cut in.
constexpr float kScaleStep = 1.25f;
const Vec2 kDuplicateOffset{1.0f, -1.0f};

GameManager& services() { return GameManager::getInstance(); }
void click() { services().playSfx("click", "", false); }

std::string stemOf(const std::string& path) { return fs::path(path).stem().string(); }

// Both paths are made canonical first, so links and ".." do not mislead the comparison. With the
// folder "/u/levels", "/u/levels/a.json" gives "a.json" and is inside, while "/u/b.json" gives
// "../b.json" and is not. The folder itself gives "." and is not inside either.
bool isInside(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    fs::path a = fs::weakly_canonical(path, ec), b = fs::weakly_canonical(folder, ec);
    auto rel = a.lexically_relative(b);
    return !rel.empty() && rel.native()[0] != '.';
}

// The world rectangle a piece covers as drawn; none for a piece with nothing drawn.
std::optional<eng::Bounds> boundsOf(eng::GameObject& root) {
    // Starts empty rather than as a zero rectangle, which would stretch the result to the world
    // origin. Sprites spanning x 2 to 3 and 5 to 6 give 2 to 6.
    std::optional<eng::Bounds> out;
    for (eng::SpriteRenderer* s : root.getComponentsInChildren<eng::SpriteRenderer>()) {
        eng::Bounds b = eng::worldBounds(*s);
        if (!out) out = b;
        else {
            out->min = {std::min(out->min.x, b.min.x), std::min(out->min.y, b.min.y)};
            out->max = {std::max(out->max.x, b.max.x), std::max(out->max.y, b.max.y)};
        }
    }
    return out;
}

}  // namespace

// Defined here and not in the header, where FieldPanel is only declared: the unique_ptr needs the
// full type to destroy it.
LevelEditor::LevelEditor() = default;
LevelEditor::~LevelEditor() = default;

// Valid only once openDocument has made the history. The reference points into it, so copy the
// document before changing anything.
const LevelDocument& LevelEditor::document() const { return history_->current(); }

// ---------------- start and the palette ----------------

void LevelEditor::start() {
    eng::Time::setTimeScale(0);  // pieces hold still while they are placed
    // Has to come before rebuildView, which reads the document.
    openDocument();
    std::set<std::string> hidden;
    // Hidden types are optional: a missing file, broken JSON (parsed without exceptions) or a
    // wrong shape leaves the set empty, and the panel is still made.
    if (auto text = eng::resources::loadText(paletteFile)) {
        Json data = Json::parse(*text, nullptr, false);
        if (data.is_object() && data.contains("hiddenTypes") && data["hiddenTypes"].is_array())
            for (const Json& t : data["hiddenTypes"])
                if (t.is_string()) hidden.insert(t.get<std::string>());
    }
    fields_ = std::make_unique<FieldPanel>(*this, fieldRows.get(), std::move(hidden));
    buildPalette();
    wireSurface();
    if (eng::GameObject* p = playUi.get()) p->setActive(false);
    rebuildView();
}

// Leaves a history with exactly one version, whichever way the level was found. No path, an
// unreadable file and a text that is no level document all end in a blank level.
void LevelEditor::openDocument() {
    const std::string path = userlevels::launch().editPath;
    userlevels::launch().editPath.clear();  // Create on the main menu opens a new level
    std::optional<LevelDocument> doc;
    if (!path.empty()) {
        std::string error;
        if (auto text = userlevels::read(path)) doc = LevelDocument::fromText(*text, path, error);
        if (!doc && !error.empty()) eng::log::error("editor: " + error + "; a new level is opened instead");
    }
    if (doc) {
        openedFrom_ = path;
        levelName_ = stemOf(path);
        // A level from outside the player's folder, such as a shipped one, is saved under its own
        // name in that folder, so the source file is not written to.
        savePath_ = isInside(path, userlevels::folder()) ? path : userlevels::pathFor(levelName_);
    } else {
        doc = LevelDocument::blank();
        levelName_ = "my-level";
        // Takes the first free name: with "my-level" and "my-level-2" already on disk, the new
        // level becomes "my-level-3".
        for (int n = 2; fs::exists(userlevels::pathFor(levelName_)); ++n) levelName_ = "my-level-" + std::to_string(n);
        savePath_ = userlevels::pathFor(levelName_);
    }
    history_ = std::make_unique<EditHistory>(std::move(*doc));
}

// Clones the model item once per entry. An entry without a template name is skipped and the rest
// still appear, but without the model or the "pieces" list there is no palette at all.
void LevelEditor::buildPalette() {
    eng::GameObject* holder = paletteItems.get();
    eng::Transform* model = holder ? holder->transform().find("paletteItem") : nullptr;
    auto text = eng::resources::loadText(paletteFile);
    Json data = text ? Json::parse(*text, nullptr, false) : Json();
    if (!model || !data.is_object() || !data.contains("pieces") || !data["pieces"].is_array()) {
        eng::log::error("editor: no palette (" + paletteFile + " needs a \"pieces\" list, and the scene a \"paletteItem\")");
        return;
    }
    for (const Json& entry : data["pieces"]) {
        if (!entry.is_object() || !entry.contains("template") || !entry["template"].is_string()) {
            eng::log::error("editor: " + paletteFile + ": a piece without a \"template\" name is left out");
            continue;
        }
        const std::string templateName = entry["template"].get<std::string>();
        eng::GameObject* item = eng::runtime().instantiate(model->gameObject(), &holder->transform());
        item->setName("piece" + templateName);
        labelPaletteItem(*item, entry.value("label", templateName));
        // The model is inactive, so its clone has to be switched on.
        item->setActive(true);
        if (auto* p = item->getComponent<PaletteItem>()) {
            p->templateName = templateName;
            p->onDragging = [this](const std::string&, Vec2 world) { showPlacing(world); };
            // Dragging borrows the selection frame as a placing mark. A drop off the level adds
            // nothing, so the frame has to be put back round the selected piece, or hidden when
            // there is none.
            p->onDropped = [this](const std::string& t, Vec2 world) {
                if (overLevel(world)) place(t, world);
                else frameSelection();
            };
            // A plain click gives no place on the level, so the piece goes to the origin, the
            // middle of the level's screen.
            p->onClick.push_back([this, templateName](eng::GameObject&) { place(templateName, {0, 0}); });
        }
        if (eng::Transform* icon = item->transform().find("icon"))
            if (auto* image = icon->gameObject().getComponent<eng::Image>()) image->sprite = entry.value("icon", "crate");
    }
}

// The label follows the player's language, which may be chosen after the palette is built.
void LevelEditor::labelPaletteItem(eng::GameObject& item, const std::string& key) {
    eng::Transform* label = item.transform().find("label");
    if (!label || !label->gameObject().getComponent<eng::Text>()) return;
    // An existing localizer is reused, so that two of them never compete for one label.
    auto* localizer = label->gameObject().getComponent<TextLocalizer>();
    if (!localizer) localizer = label->gameObject().addComponent<TextLocalizer>();
    localizer->key = key;
}

// The three handlers make up one gesture: the press chooses the piece, the drag moves its view
// object, and the release writes the new position to the document.
void LevelEditor::wireSurface() {
    EditSurface* s = surface ? surface->getComponent<EditSurface>() : nullptr;
    if (!s) {
        eng::log::error("editor: the scene has no EditSurface; pieces cannot be moved");
        return;
    }
    s->onDown = [this](Vec2 w) { pressAt(w); };
    s->onDrag = [this](Vec2 w) { dragTo(w); };
    s->onUp = [this](Vec2 w) { releaseAt(w); };
}

// ---------------- the level on show ----------------

std::string LevelEditor::logLabel() const {
    return "editor level \"" + levelName_ + "\"" + (openedFrom_.empty() ? "" : " (" + openedFrom_ + ")");
}

// The references can be empty if an object has gone by other means, so each is checked. Switching
// an object off first takes it out of play whenever the destroy itself takes effect.
void LevelEditor::clearView() {
    for (auto& r : view_)
        if (eng::GameObject* g = r.get()) {
            g->setActive(false);
            eng::destroy(g);
        }
    view_.clear();
}

// The order matters: the new objects must exist before the selection is framed and the field panel
// filled, since both look the piece up in the view.
void LevelEditor::rebuildView() {
    clearView();
    const LevelDocument& doc = document();
    // With no pieces there is nothing to add, and an empty result would be reported as a level
    // that cannot be shown.
    if (!doc.pieceNames().empty()) {
        auto added = eng::runtime().addSceneObjects(doc.editViewText(), logLabel());
        if (added.empty()) showStatus("editorStatusCannotShow");
        for (eng::GameObject* g : added) view_.emplace_back(g);
    }
    // Undo or redo may lead to a version that lacks the selected piece.
    if (!selected_.empty() && !doc.hasPiece(selected_)) selected_.clear();
    frameSelection();
    if (fields_) fields_->show(selected_, viewRoot(selected_));
    if (eng::Text* title = fieldTitle.get()) title->text = selected_.empty() ? levelName_ : selected_;
    if (eng::GameObject* g = grid.get()) g->setActive(gridOn_ && !playing_);
}

// Searches root objects only. The name is enough to identify a piece because the document keeps
// names unique.
eng::GameObject* LevelEditor::viewRoot(const std::string& piece) const {
    if (piece.empty()) return nullptr;
    for (const auto& r : view_)
        if (eng::GameObject* g = r.get(); g && g->name() == piece) return g;
    return nullptr;
}

// Hides the frame when nothing is selected, the piece draws nothing, or the level is playing.
void LevelEditor::frameSelection() {
    eng::GameObject* frame = selection.get();
    if (!frame) return;
    eng::GameObject* root = viewRoot(selected_);
    auto b = root ? boundsOf(*root) : std::nullopt;
    if (!b || playing_) {
        frame->setActive(false);
        return;
    }
    frame->setActive(true);
    frame->transform().setPosition(b->center());
    // Tiny pieces still get a visible frame: each side counts as at least 0.6, plus a margin of
    // 0.3. A piece of 0.2 by 2 gets a frame of 0.9 by 2.3.
    if (auto* s = frame->getComponent<eng::SpriteRenderer>())
        s->size = {std::max(b->size().x, 0.6f) + 0.3f, std::max(b->size().y, 0.6f) + 0.3f};
}

void LevelEditor::showPlacing(Vec2 world) {
    eng::GameObject* frame = selection.get();
    if (!frame) return;
    frame->setActive(true);
    frame->transform().setPosition(snap(world));
    if (auto* s = frame->getComponent<eng::SpriteRenderer>()) s->size = {2, 2};
}

// Replaces the first occurrence of each mark: "Linked {1} to {2}" with "target" and "door" reads
// "Linked target to door". A value whose mark is not in the text is dropped.
void LevelEditor::showStatus(const std::string& key, std::initializer_list<std::string> values) {
    std::string text = Localization::Get(key);
    int n = 1;
    for (const std::string& v : values) {
        const std::string mark = "{" + std::to_string(n++) + "}";
        if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), v);
    }
    if (eng::Text* t = statusText.get()) t->text = text;
    eng::log::info("editor: " + text);
}

// ---------------- pointer and keys ----------------

void LevelEditor::update() {
    readKeys();
}

void LevelEditor::readKeys() {
    using eng::Input;
    // Escape backs out one level at a time: out of play, then out of a waiting pick, and only then
    // to the main menu.
    if (Input::getKeyDown("escape")) {
        if (playing_) stop();
        else if (pick_) {
            pick_.reset();
            showStatus("editorStatusPickStopped");
        } else {
            eng::runtime().loadScene("MainMenu");
        }
        return;
    }
    if (Input::getKeyDown("p") && !Input::getKey("left ctrl") && !Input::getKey("right ctrl")) {
        playing_ ? stop() : play();
        return;
    }
    // From here on the keys edit the level, so while it plays only Escape and P get through.
    if (playing_) return;
    if (Input::getKeyDown("ctrl+s")) save();
    if (Input::getKeyDown("ctrl+z")) undo();
    if (Input::getKeyDown("ctrl+y") || Input::getKeyDown("ctrl+shift+z")) redo();
    if (selected_.empty()) return;
    if (Input::getKeyDown("ctrl+d")) {
        LevelDocument doc = document();
        std::string copy = doc.duplicate(selected_, kDuplicateOffset);
        commit(std::move(doc), copy);
    }
    if (Input::getKeyDown("delete") || Input::getKeyDown("backspace")) {
        LevelDocument doc = document();
        doc.remove(selected_);
        commit(std::move(doc), "");
        // Nothing is selected any more, and the keys below need a selected piece.
        return;
    }
    const float step = gridOn_ ? gridStep : nudgeStep;
    if (Input::getKeyDown("left")) nudge({-step, 0});
    if (Input::getKeyDown("right")) nudge({step, 0});
    if (Input::getKeyDown("up")) nudge({0, step});
    if (Input::getKeyDown("down")) nudge({0, -step});
    if (Input::getKeyDown("r")) {
        LevelDocument doc = document();
        doc.rotate(selected_, -kRotateStepDeg);
        commit(std::move(doc), selected_);
    }
}

// Adds the step without snapping, so a piece that is off the grid keeps its offset: with a step of
// 0.5, x goes from 0.3 to 0.8.
void LevelEditor::nudge(Vec2 by) {
    LevelDocument doc = document();
    doc.move(selected_, doc.position(selected_) + by);
    commit(std::move(doc), selected_);
}

// Rounds to the nearest grid point: with a step of 0.5, 1.3 becomes 2.6 steps, rounds to 3 and
// gives 1.5. The check on gridStep also keeps out a division by zero.
Vec2 LevelEditor::snap(Vec2 p) const {
    if (!gridOn_ || gridStep <= 0) return p;
    return {std::round(p.x / gridStep) * gridStep, std::round(p.y / gridStep) * gridStep};
}

// Allows one unit beyond the screen, so x may reach 17 and y 10 either way.
bool LevelEditor::overLevel(Vec2 world) const {
    return std::abs(world.x) <= kLevelHalfWidth + 1 && std::abs(world.y) <= kLevelHalfHeight + 1;
}

std::string LevelEditor::pieceAt(Vec2 world) const {
    // The smallest piece under the point: a backdrop covers everything and is picked last.
    std::string best;
    float bestArea = 0;
    for (const auto& r : view_) {
        eng::GameObject* g = r.get();
        if (!g) continue;
        auto b = boundsOf(*g);
        if (!b || world.x < b->min.x || world.x > b->max.x || world.y < b->min.y || world.y > b->max.y) continue;
        float area = b->size().x * b->size().y;
        // The comparison is strict, so of two pieces with equal area the one earlier in the view
        // wins.
        if (best.empty() || area < bestArea) {
            best = g->name();
            bestArea = area;
        }
    }
    return best;
}

// While a pick is waiting, a press names its target and leaves the selection alone. A press on
// empty space then does nothing and the pick goes on waiting. Otherwise empty space clears the
// selection.
void LevelEditor::pressAt(Vec2 world) {
    if (playing_) return;
    std::string piece = pieceAt(world);
    if (pick_) {
        if (!piece.empty()) finishPick(piece);
        return;
    }
    select(piece);
    movingPiece_ = !piece.empty();
    moved_ = false;
    // Keeps the piece from jumping to the pointer: a piece at (3, 2) pressed at (3.4, 2.1) gives
    // (-0.4, -0.1), which is added to each later pointer position.
    if (movingPiece_) grabOffset_ = document().position(piece) - world;
}

// Moves only the view object. The document changes on release, so a whole drag is one undo step.
void LevelEditor::dragTo(Vec2 world) {
    if (!movingPiece_) return;
    eng::GameObject* root = viewRoot(selected_);
    if (!root) return;
    // The piece's own position is snapped, not the pointer's, and releaseAt uses the same sum, so
    // the piece stays where it was last shown.
    root->transform().setLocalPosition(snap(world + grabOffset_));
    moved_ = true;
    frameSelection();
}

void LevelEditor::releaseAt(Vec2 world) {
    if (!movingPiece_) return;
    movingPiece_ = false;
    // A press without a drag only selects and must not rewrite the position, since snapping could
    // shift a piece that lies off the grid.
    if (!moved_) return;
    LevelDocument doc = document();
    doc.move(selected_, snap(world + grabOffset_));
    commit(std::move(doc), selected_);
}

// ---------------- pieces ----------------

void LevelEditor::select(const std::string& piece) {
    // Pressing the selected piece again does not refill the field panel or repeat the click sound.
    if (piece == selected_ && fields_) {
        frameSelection();
        return;
    }
    selected_ = piece;
    if (!piece.empty()) click();
    frameSelection();
    if (fields_) fields_->show(selected_, viewRoot(selected_));
    if (eng::Text* title = fieldTitle.get()) title->text = selected_.empty() ? levelName_ : selected_;
}

void LevelEditor::place(const std::string& templateName, Vec2 world) {
    if (playing_) return;
    LevelDocument doc = document();
    std::string name = doc.addPiece(templateName, snap(world));
    click();
    commit(std::move(doc), name);
}

// The one way into the history for a change. The selection is set before the rebuild so that the
// frame, the fields and the title follow it. An empty selectAfter selects nothing.
void LevelEditor::commit(LevelDocument next, const std::string& selectAfter) {
    history_->push(std::move(next));
    selected_ = selectAfter;
    rebuildView();
}

void LevelEditor::undo() {
    if (!history_->undo()) return;
    click();
    rebuildView();
    showStatus("editorStatusUndone");
}

void LevelEditor::redo() {
    if (!history_->redo()) return;
    click();
    rebuildView();
    showStatus("editorStatusRedone");
}

// The pick belongs to the piece selected now. finishPick writes to the selected piece, which
// presses on the surface leave unchanged in the meantime.
void LevelEditor::beginPick(const std::string& child, const std::string& type, const std::string& field, bool list) {
    if (selected_.empty()) return;
    pick_ = Pick{child, type, field, list};
    click();
    showStatus("editorStatusPickTarget", {field});
}

void LevelEditor::finishPick(const std::string& piece) {
    // Copied out first, because the reset destroys the stored pick.
    Pick p = *pick_;
    pick_.reset();
    LevelDocument doc = document();
    Json value = "@" + piece;
    // A list field toggles: with ["@door"], picking "lamp" gives ["@door", "@lamp"], and picking
    // it again takes it out. The present list is read from the live component, so it includes
    // values the document does not spell out on the piece.
    if (p.list) {
        Json now = Json::array();
        if (eng::GameObject* root = viewRoot(selected_)) {
            eng::GameObject* at = p.child.empty() ? root : (root->transform().find(p.child) ? &root->transform().find(p.child)->gameObject() : nullptr);
            if (eng::Component* c = at ? at->getComponent(p.type) : nullptr)
                if (const eng::TypeInfo* info = eng::registry::find(p.type))
                    if (const eng::FieldInfo* f = info->findField(p.field); f && f->save) now = f->save(*c);
        }
        // A field that could not be read or is not a list starts as an empty one.
        if (!now.is_array()) now = Json::array();
        auto it = std::find(now.begin(), now.end(), value);
        if (it != now.end()) now.erase(it);
        else now.push_back(value);
        value = now;
    }
    // The change was tried on a local copy, so a refusal leaves the document and its history as
    // they were.
    if (!doc.setField(selected_, p.child, p.type, p.field, value)) {
        showStatus("editorStatusFieldLocked");
        return;
    }
    click();
    commit(std::move(doc), selected_);
    showStatus("editorStatusLinked", {p.field, piece});
}

// Stop is handled before the playing check because it is the one button that must work during
// play. The buttons that change a piece come last, as they need a selection.
void LevelEditor::buttonHandler(eng::GameObject* button) {
    if (!button) return;
    const std::string& name = button->name();
    if (name == "btnStop") {
        stop();
        return;
    }
    if (playing_) return;
    click();
    if (name == "btnPlay") play();
    else if (name == "btnSave") save();
    else if (name == "btnUndo") undo();
    else if (name == "btnRedo") redo();
    else if (name == "btnGrid") {
        gridOn_ = !gridOn_;
        if (eng::GameObject* g = grid.get()) g->setActive(gridOn_);
        showStatus(gridOn_ ? "editorStatusGridOn" : "editorStatusGridOff");
    } else if (name == "btnBack") {
        eng::runtime().loadScene("MainMenu");
    } else if (name == "btnFieldsUp" && fields_) {
        fields_->page(-1);
    } else if (name == "btnFieldsDown" && fields_) {
        fields_->page(+1);
    } else if (!selected_.empty()) {
        LevelDocument doc = document();
        std::string after = selected_;
        if (name == "btnRotate") doc.rotate(selected_, -kRotateStepDeg);
        else if (name == "btnBigger") doc.scaleBy(selected_, kScaleStep);
        else if (name == "btnSmaller") doc.scaleBy(selected_, 1 / kScaleStep);
        else if (name == "btnDuplicate") after = doc.duplicate(selected_, kDuplicateOffset);
        else if (name == "btnDelete") {
            doc.remove(selected_);
            // The removed name must not be selected again.
            after.clear();
        } else return;
        // Reached only when one of the names above matched; an unknown button has already
        // returned.
        commit(std::move(doc), after);
    }
}

// ---------------- play and stop ----------------

void LevelEditor::play() {
    if (playing_) return;
    pick_.reset();
    clearView();
    rootsBeforePlay_.clear();
    // Remembers which roots belong to the editor, so that stop can tell them from what the level
    // adds. The pointers are only compared, never followed, and the set has to be filled before
    // the level is added.
    for (const auto& r : eng::runtime().roots()) rootsBeforePlay_.insert(r.get());
    playing_ = true;
    if (eng::GameObject* g = editorUi.get()) g->setActive(false);
    if (eng::GameObject* g = surface.get()) g->setActive(false);
    if (eng::GameObject* g = playUi.get()) g->setActive(true);
    if (eng::GameObject* g = editCamera.get()) g->setActive(false);
    if (eng::GameObject* g = selection.get()) g->setActive(false);
    if (eng::GameObject* g = grid.get()) g->setActive(false);
    // The level's overlay brings its own text tables; one per scene may live.
    if (eng::GameObject* g = texts.get()) g->setActive(false);
    // Comes after the editor's tables are switched off; stop likewise switches them on before it
    // releases the instance.
    Localization::ReleaseInstance();
    userlevels::Session& s = userlevels::session();
    s.active = true;
    s.title = levelName_;
    // Both callbacks hold this editor, which is why stop and onDestroy reset the session.
    s.retry = [this] { restartPlay(); };
    s.leave = [this] { stop(); };
    GameData::getInstance().lockGame(false, true);
    // Uses the full text with the furniture, where the editing view leaves it out. The level is
    // built from text, so nothing that happens in play reaches the document.
    auto added = eng::runtime().addSceneObjects(document().text(), logLabel());
    if (added.empty()) {
        // stop runs first to bring the editor's interface back, and the message comes last so that
        // it stays on the status line.
        stop();
        showStatus("editorStatusCannotPlay");
        return;
    }
    eng::log::info("editor: playing \"" + levelName_ + "\"");
}

void LevelEditor::stop() {
    if (!playing_) return;
    // Cleared before rebuildView, which keeps the frame and the grid hidden while this is set.
    playing_ = false;
    for (const auto& r : eng::runtime().roots()) {
        eng::GameObject* g = r.get();
        // Spares the editor's own roots and persistent objects; everything else at the root came
        // with the level or was made while it played.
        if (rootsBeforePlay_.count(g) || g->isPersistent()) continue;
        g->setActive(false);
        eng::destroy(g);
    }
    services().stopAllSFX();
    userlevels::session() = {};
    GameData& gd = GameData::getInstance();
    gd.lockGame(false, false);
    gd.isWin = gd.isFail = false;
    // Playing may have left time running, and pieces must hold still again for editing.
    eng::Time::setTimeScale(0);
    if (eng::GameObject* g = editorUi.get()) g->setActive(true);
    if (eng::GameObject* g = surface.get()) g->setActive(true);
    if (eng::GameObject* g = playUi.get()) g->setActive(false);
    if (eng::GameObject* g = editCamera.get()) g->setActive(true);
    if (eng::GameObject* g = texts.get()) g->setActive(true);
    Localization::ReleaseInstance();
    rebuildView();
    eng::log::info("editor: stopped; every piece is back where it was");
}

// Going through stop clears what the last attempt left, so the retry starts from the document
// again.
void LevelEditor::restartPlay() {
    stop();
    play();
}

// Covers the editor being destroyed in mid-play, when stop has not cleared the session.
void LevelEditor::onDestroy() {
    if (userlevels::session().active) userlevels::session() = {};
}

// ---------------- save ----------------

namespace {

// Why the level may not be saved; empty when it passes the same check every scene passes.
std::string checkLevel(const LevelDocument& doc, const std::string& label) {
    // Has to exist before the build, so that the errors logged by the loader and the object check
    // are caught and can be given as the reason.
    eng::LogCapture capture;
    eng::SceneLoader loader;
    // Owns the trial objects, which go when the function returns. The roots below are plain
    // pointers into it.
    std::vector<std::unique_ptr<eng::GameObject>> built;
    bool ok = loader.buildScene(doc.json(), label, built);
    std::vector<eng::GameObject*> roots;
    for (auto& g : built) roots.push_back(g.get());
    if (ok) eng::checkLoadedObjects(roots, label);
    // The first error is the reason given; lines of other levels do not block a save.
    for (const eng::LogLine& line : capture.lines())
        if (line.level == eng::LogLevel::Error) return "it does not load (" + line.text + ")";
    int heroes = 0, goals = 0;
    // Walks the whole tree, since a hero or goal may sit deep inside a piece. A hero is counted by
    // an object named "torso" and a goal by its "WinTrigger" component. It is a std::function so
    // that it can call itself.
    std::function<void(eng::GameObject&)> count = [&](eng::GameObject& g) {
        if (g.name() == "torso") ++heroes;
        if (g.getComponent("WinTrigger")) ++goals;
        for (const auto& c : g.children()) count(*c);
    };
    for (eng::GameObject* g : roots) count(*g);
    // A level needs exactly one hero and at least one goal; several goals are fine.
    if (heroes == 0) return Localization::Get("editorReasonNoHero");
    if (heroes > 1) return Localization::Get("editorReasonManyHeroes");
    if (goals == 0) return Localization::Get("editorReasonNoGoal");
    return {};
}

}  // namespace

// Goes from the cheapest obstacle to the last: no folder, a level that fails its check, a failed
// write. Each one shows its reason and returns false, and the file is written only after the check
// has passed. The path was fixed on opening, so repeated saves go to the same file.
bool LevelEditor::save() {
    if (userlevels::folder().empty()) {
        showStatus("editorStatusNoFolder");
        return false;
    }
    std::string why = checkLevel(document(), "level \"" + levelName_ + "\"");
    if (!why.empty()) {
        showStatus("editorStatusNotSaved", {why});
        return false;
    }
    std::string error;
    if (!userlevels::writeAtomically(savePath_, document().text(), error)) {
        showStatus("editorStatusNotSaved", {error});
        return false;
    }
    click();
    showStatus("editorStatusSaved", {levelName_});
    return true;
}
