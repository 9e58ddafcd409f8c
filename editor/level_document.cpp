/*
 * Edits a level as JSON and keeps an undo history of whole documents. The "objects" list holds
 * pieces, which the editor may change, and furniture, which the piece lookups pass over. Edits
 * find their piece by name through findPiece() or a scan of the list, and other entries refer to
 * it as "@name", so new names must be unique and a removal must clear the references. New entries
 * go in at insertionIndex(). EditHistory stores a full copy per version and moves an index between
 * them.
 */
#include "editor/level_document.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using eng::Json;

namespace {

bool hasComponent(const Json& entry, const std::string& type) {
    if (!entry.contains("components") || !entry["components"].is_array()) return false;
    for (const Json& c : entry["components"])
        if (c.is_object() && c.value("type", "") == type) return true;
    return false;
}

std::string nameOf(const Json& entry) {
    return entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>() : std::string();
}

bool isHeroTemplate(const Json& entry) {
    std::string t = entry.value("template", "");
    return t == "HeroPair" || t == "HeroSingle";
}

// "@name" or "@name/child": a reference into the piece called `name`.
bool refersTo(const Json& value, const std::string& name) {
    // The slash keeps longer names apart: for "box", both "@box" and "@box/lid" match, while
    // "@box2" does not.
    if (!value.is_string()) return false;
    const std::string& s = value.get_ref<const std::string&>();
    std::string ref = "@" + name;
    return s == ref || s.rfind(ref + "/", 0) == 0;
}

// Drops references to `name` below `j`: list items go, single references become null.
void dropReferences(Json& j, const std::string& name) {
    // Matching items leave the list before the rest is searched, so a list of references shrinks
    // and gets no null entries. In an object the key stays and its value becomes null.
    if (j.is_array()) {
        j.erase(std::remove_if(j.begin(), j.end(), [&](const Json& v) { return refersTo(v, name); }), j.end());
        for (Json& v : j) dropReferences(v, name);
    } else if (j.is_object()) {
        for (auto& [key, v] : j.items()) {
            if (refersTo(v, name)) v = nullptr;
            else dropReferences(v, name);
        }
    }
}

// The entry of a descendant by a path of child names, in a plain object's data.
Json* childEntry(Json& entry, const std::string& path) {
    // Goes down one name per turn: "arm/hand" looks for "arm" among the children, then for "hand"
    // among that child's children. An empty path gives the entry itself, and a name that is not
    // found gives null.
    Json* at = &entry;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Json* next = nullptr;
        if (at->contains("children") && (*at)["children"].is_array())
            for (Json& c : (*at)["children"])
                if (nameOf(c) == part) next = &c;
        if (!next) return nullptr;
        at = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return at;
}

float round3(float v) { return std::round(v * 1000.0f) / 1000.0f; }

}  // namespace

LevelDocument LevelDocument::blank() {
    LevelDocument d;
    // GameUI comes last, and insertionIndex() puts new pieces before it. "background" and
    // "failZone" are not furniture, so they count as pieces that can be moved or removed. GameMain
    // has no "hero" until addPiece() adds one.
    d.doc_["objects"] = Json::array({
        {{"name", "Main Camera"},
         {"components", Json::array({{{"type", "Camera"}, {"orthographicSize", 9},
                                       {"backgroundColor", Json::array({0.55, 0.78, 0.95, 1})}}})}},
        {{"template", "BackdropDay"}, {"name", "background"}},
        {{"name", "gameContainer"}, {"components", Json::array({{{"type", "GameMain"}}})}},
        {{"template", "FailPit"}, {"name", "failZone"}},
        {{"template", "GameUI"}, {"name", "GameUI"}},
    });
    return d;
}

std::optional<LevelDocument> LevelDocument::fromText(const std::string& text, const std::string& label,
                                                     std::string& error) {
    // The false turns parse exceptions off, so bad text comes back as a discarded value and is
    // reported through `error`.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = label + ": malformed JSON";
        return std::nullopt;
    }
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        error = label + ": not a level (no \"objects\" list)";
        return std::nullopt;
    }
    // Later code calls value() on the entries without checking them, and that throws on anything
    // but an object.
    for (const Json& e : doc["objects"])
        if (!e.is_object()) {
            error = label + ": an object entry is not a JSON object";
            return std::nullopt;
        }
    LevelDocument d;
    d.doc_ = std::move(doc);
    return d;
}

std::string LevelDocument::text() const { return doc_.dump(1) + "\n"; }

// Decides what can be edited: piece() skips these entries, so move(), rotate(), setField() and the
// other edits cannot reach them by name.
bool LevelDocument::isFurniture(const Json& entry) {
    return entry.value("template", "") == "GameUI" || hasComponent(entry, "Camera") || hasComponent(entry, "GameMain");
}

std::vector<std::string> LevelDocument::pieceNames() const {
    std::vector<std::string> out;
    for (const Json& e : doc_["objects"])
        if (!isFurniture(e)) out.push_back(nameOf(e));
    return out;
}

// The first match wins. The pointer leads into the "objects" list, so adding or erasing an entry
// there can invalidate it.
const Json* LevelDocument::piece(const std::string& name) const {
    for (const Json& e : doc_["objects"])
        if (!isFurniture(e) && nameOf(e) == name) return &e;
    return nullptr;
}

Json* LevelDocument::findPiece(const std::string& name) { return const_cast<Json*>(std::as_const(*this).piece(name)); }

bool LevelDocument::hasPiece(const std::string& name) const { return piece(name) != nullptr; }

eng::Vec2 LevelDocument::position(const std::string& name) const {
    const Json* p = piece(name);
    if (!p || !p->contains("position") || !(*p)["position"].is_array() || (*p)["position"].size() != 2) return {};
    return {(*p)["position"][0].get<float>(), (*p)["position"][1].get<float>()};
}

float LevelDocument::rotation(const std::string& name) const {
    const Json* p = piece(name);
    return p && p->contains("rotation") && (*p)["rotation"].is_number() ? (*p)["rotation"].get<float>() : 0.0f;
}

float LevelDocument::scale(const std::string& name) const {
    const Json* p = piece(name);
    if (!p || !p->contains("scale")) return 1;
    // The file may hold one number or a list, of which only the first item is read. scaleBy()
    // writes both axes from it: [2, 3] scaled by 1.25 becomes [2.5, 2.5].
    const Json& s = (*p)["scale"];
    if (s.is_number()) return s.get<float>();
    if (s.is_array() && !s.empty() && s[0].is_number()) return s[0].get<float>();
    return 1;
}

// Checks furniture names too, since an "@name" reference can lead to any entry. With "box" and
// "box2" taken, the result is "box3".
std::string LevelDocument::uniqueName(const std::string& base) const {
    auto taken = [&](const std::string& n) {
        for (const Json& e : doc_["objects"])
            if (nameOf(e) == n) return true;
        return false;
    };
    if (!taken(base)) return base;
    for (int i = 2;; ++i)
        if (!taken(base + std::to_string(i))) return base + std::to_string(i);
}

std::size_t LevelDocument::insertionIndex() const {
    const Json& list = doc_["objects"];
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].value("template", "") == "GameUI") return i;
    return list.size();
}

std::string LevelDocument::addPiece(const std::string& templateName, eng::Vec2 position) {
    // The name comes from the template with its first letter lowered, "WoodBox" giving "woodBox",
    // and a template that starts with "Hero" gives plain "hero". uniqueName() then adds a number
    // if needed.
    std::string base = templateName;
    if (base.rfind("Hero", 0) == 0) base = "hero";
    if (!base.empty()) base[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(base[0])));
    std::string name = uniqueName(base);
    Json entry = {{"template", templateName}, {"name", name},
                  {"position", Json::array({round3(position.x), round3(position.y)})}};
    Json& list = doc_["objects"];
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(insertionIndex()), entry);
    // GameMain follows the hero added last: its "hero" is overwritten even if it already led to
    // another piece, which stays in the level.
    if (isHeroTemplate(entry))
        for (Json& e : list)
            if (hasComponent(e, "GameMain"))
                for (Json& c : e["components"])
                    if (c.value("type", "") == "GameMain") c["hero"] = "@" + name;
    return name;
}

void LevelDocument::move(const std::string& name, eng::Vec2 position) {
    if (Json* p = findPiece(name)) (*p)["position"] = Json::array({round3(position.x), round3(position.y)});
}

void LevelDocument::rotate(const std::string& name, float degrees) {
    Json* p = findPiece(name);
    if (!p) return;
    // fmod keeps the sign, so a negative result gets a full turn: 10 - 30 = -20 becomes 340, and
    // 350 + 20 becomes 10. A rotation of 0 is stored by leaving the key out, which rotation()
    // reads as 0.
    float r = std::fmod(rotation(name) + degrees, 360.0f);
    if (r < 0) r += 360.0f;
    if (r == 0) p->erase("rotation");
    else (*p)["rotation"] = round3(r);
}

void LevelDocument::scaleBy(const std::string& name, float factor) {
    Json* p = findPiece(name);
    if (!p) return;
    // The limits apply to the resulting scale, not to the factor: 3 * 1.5 = 4.5 is stored as 4. A
    // result within 0.001 of 1 drops the key, because scale() reads a missing key as 1.
    float s = std::clamp(scale(name) * factor, 0.25f, 4.0f);
    if (std::abs(s - 1.0f) < 1e-3f) p->erase("scale");
    else (*p)["scale"] = Json::array({round3(s), round3(s)});
}

void LevelDocument::remove(const std::string& name) {
    Json& list = doc_["objects"];
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!isFurniture(list[i]) && nameOf(list[i]) == name) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // Covers the furniture as well, so a GameMain whose "hero" led to this piece is left with
    // null.
    dropReferences(list, name);
}

std::string LevelDocument::duplicate(const std::string& name, eng::Vec2 offset) {
    const Json* p = piece(name);
    if (!p) return {};
    // Copied by value because the insert below can move the list's entries and leave p dangling.
    Json copy = *p;
    std::string base = name;
    while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
    // Trailing digits are dropped first, so a copy of "box2" becomes "box3" when "box" is taken,
    // not "box22". A name made only of digits falls back to "piece".
    std::string newName = uniqueName(base.empty() ? "piece" : base);
    copy["name"] = newName;
    eng::Vec2 at = position(name);
    copy["position"] = Json::array({round3(at.x + offset.x), round3(at.y + offset.y)});
    Json& list = doc_["objects"];
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(insertionIndex()), copy);
    return newName;
}

bool LevelDocument::setField(const std::string& name, const std::string& childPath, const std::string& type,
                             const std::string& field, const Json& value) {
    Json* p = findPiece(name);
    if (!p) return false;
    // A template's components are not in this file, so the change is kept as a patch: on the piece
    // under "set", or for a child under "overrides", its path, then "set". Missing levels are
    // created on the way, and neither type nor field is checked, so this branch returns true.
    if (p->contains("template")) {
        Json& patch = childPath.empty() ? *p : (*p)["overrides"][childPath];
        patch["set"][type][field] = value;
        return true;
    }
    // A plain object carries its own components, so the value is written in place. An unknown
    // child or component type returns false, which FieldPanel::change() reports as a status.
    Json* at = childPath.empty() ? p : childEntry(*p, childPath);
    if (!at || !at->contains("components")) return false;
    for (Json& c : (*at)["components"])
        if (c.is_object() && c.value("type", "") == type) {
            c[field] = value;
            return true;
        }
    return false;
}

std::string LevelDocument::editViewText() const {
    Json view = {{"objects", Json::array()}};
    for (const Json& e : doc_["objects"])
        if (!isFurniture(e)) view["objects"].push_back(e);
    return view.dump();
}

void EditHistory::push(LevelDocument next) {
    // An edit that changes nothing adds no version and leaves the redo versions in place.
    if (next == current()) return;
    // Drops what was undone: with four versions and at_ back at 1, versions 2 and 3 go and the new
    // one becomes 2. Past the limit the oldest goes, which shifts the rest, so at_ is set from the
    // size afterwards.
    versions_.resize(at_ + 1);
    versions_.push_back(std::move(next));
    if (versions_.size() > kMaxVersions) versions_.erase(versions_.begin());
    at_ = versions_.size() - 1;
}

// Only the index moves; the later version stays for redo() until the next push() that changes
// something.
bool EditHistory::undo() {
    if (!canUndo()) return false;
    --at_;
    return true;
}

bool EditHistory::redo() {
    if (!canRedo()) return false;
    ++at_;
    return true;
}
