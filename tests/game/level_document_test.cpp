// The editor's level document and its history: pieces keep unique names, a removed piece
// takes every reference to it along, field edits land where the loader reads them, and
// undo and redo walk the versions.
#include <gtest/gtest.h>

#include "editor/level_document.h"

using eng::Json;

namespace {

// The two rockets are named "rocket" and "rocket2" in the order they are added, and the references
// below depend on that. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value.
LevelDocument withSwitchAndRockets() {
    LevelDocument d = LevelDocument::blank();
    d.addPiece("Rocket", {-2, 0});
    d.addPiece("Rocket", {2, 0});
    std::string sw = d.addPiece("Switch", {0, -5});
    EXPECT_TRUE(d.setField(sw, "", "Switcher", "controledItem", Json::array({"@rocket", "@rocket2"})));
    return d;
}

}  // namespace

TEST(LevelDocumentTest, PiecesGetUniqueNamesAndTheHeroIsLinked) {
    LevelDocument d = LevelDocument::blank();
    EXPECT_EQ(d.addPiece("FanRight", {1.23456f, 2}), "fanRight");
    EXPECT_EQ(d.addPiece("FanRight", {0, 0}), "fanRight2");
    EXPECT_EQ(d.addPiece("HeroPair", {0, 0}), "hero");
    // Positions are kept to three decimals: 1.23456 is stored as 1.235.
    EXPECT_FLOAT_EQ(d.position("fanRight").x, 1.235f);
    // Furniture is never a piece, and the overlay stays the last object.
    auto names = d.pieceNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "GameUI"), 0);
    EXPECT_EQ(d.json()["objects"].back()["name"], "GameUI");
    bool linked = false;
    // If there is no gameContainer at all, linked stays false and the test fails as well.
    for (const Json& e : d.json()["objects"])
        if (e.value("name", "") == "gameContainer") linked = e["components"][0]["hero"] == "@hero";
    EXPECT_TRUE(linked);
}

TEST(LevelDocumentTest, RemovingAPieceDropsTheReferencesToIt) {
    LevelDocument d = withSwitchAndRockets();
    // The names share a beginning, so this also shows that "@rocket2" is not taken for a reference
    // to "rocket".
    d.remove("rocket");
    EXPECT_FALSE(d.hasPiece("rocket"));
    EXPECT_EQ(d.piece("switch")->at("set")["Switcher"]["controledItem"], Json::array({"@rocket2"}));
    // A single reference becomes none.
    d.setField("switch", "", "Switcher", "target", "@rocket2/flame");
    d.remove("rocket2");
    EXPECT_TRUE(d.piece("switch")->at("set")["Switcher"]["target"].is_null());
}

TEST(LevelDocumentTest, FieldsLandWhereTheLoaderReadsThem) {
    LevelDocument d = LevelDocument::blank();
    std::string fan = d.addPiece("FanRight", {0, 0});
    // The switch is part of the template, so the value is stored as an override under the child's
    // name. The wall further down lists its own components, and there the field is changed in
    // place.
    ASSERT_TRUE(d.setField(fan, "switch", "FanSwitch", "force", 600));
    EXPECT_EQ(d.piece(fan)->at("overrides")["switch"]["set"]["FanSwitch"]["force"], 600);
    std::string error;
    auto shipped = LevelDocument::fromText(
        R"({"objects": [{"name": "wall", "components": [{"type": "BoxCollider"}],
            "children": [{"name": "spikes", "components": [{"type": "Harmer", "harmForce": 0}]}]}]})",
        "test", error);
    ASSERT_TRUE(shipped) << error;
    EXPECT_TRUE(shipped->setField("wall", "spikes", "Harmer", "harmForce", 5));
    EXPECT_EQ(shipped->piece("wall")->at("children")[0]["components"][0]["harmForce"], 5);
    // Two refusals: the first names a child that does not exist, the second names the wall itself,
    // which has no Harmer although its child does.
    EXPECT_FALSE(shipped->setField("wall", "nowhere", "Harmer", "harmForce", 5));
    EXPECT_FALSE(shipped->setField("wall", "", "Harmer", "harmForce", 5));
}

TEST(LevelDocumentTest, TurnsWrapScalesStayInRangeCopiesStandBeside) {
    LevelDocument d = LevelDocument::blank();
    std::string w = d.addPiece("Wall", {1, 1});
    // Angles wrap into one turn, so 0 - 15 becomes 345. Turning back gives 0, and the entry is
    // then removed instead of being stored as zero.
    d.rotate(w, -15);
    EXPECT_FLOAT_EQ(d.rotation(w), 345);
    d.rotate(w, 15);
    EXPECT_FALSE(d.piece(w)->contains("rotation"));
    // Twenty doublings would reach about a million; the scale stops at its upper limit of 4.
    for (int i = 0; i < 20; ++i) d.scaleBy(w, 2);
    EXPECT_FLOAT_EQ(d.scale(w), 4);
    std::string copy = d.duplicate(w, {1, -1});
    EXPECT_EQ(copy, "wall2");
    EXPECT_FLOAT_EQ(d.position(copy).x, 2);
    EXPECT_FLOAT_EQ(d.scale(copy), 4);
}

TEST(LevelDocumentTest, TextThatIsNoLevelIsRefusedWithAReason) {
    // In turn: text that does not parse, JSON without an object list, and a list whose entry is
    // not an object. Each reason must name the file that was passed in.
    const char* cases[] = {"not json", R"({"scenes": []})", R"({"objects": [3]})"};
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(LevelDocument::fromText(text, "f.json", error)) << text;
        EXPECT_NE(error.find("f.json"), std::string::npos) << error;
    }
}

TEST(EditHistoryTest, UndoRedoWalkTheVersionsAndANewChangeDropsTheRedo) {
    LevelDocument a = LevelDocument::blank();
    EditHistory h(a);
    LevelDocument b = a;
    b.addPiece("Crate", {0, 0});
    h.push(b);
    h.push(b);  // unchanged: no version
    LevelDocument c = b;
    c.move("crate", {3, 3});
    h.push(c);
    ASSERT_TRUE(h.undo());
    EXPECT_TRUE(h.current() == b);
    ASSERT_TRUE(h.undo());
    EXPECT_TRUE(h.current() == a);
    EXPECT_FALSE(h.undo());
    ASSERT_TRUE(h.redo());
    // The history now stands at b with c still ahead. Pushing d, made from b, replaces that
    // future, so c can no longer be reached.
    LevelDocument d = b;
    d.remove("crate");
    h.push(d);
    EXPECT_FALSE(h.canRedo());
    EXPECT_TRUE(h.current() == d);
}
