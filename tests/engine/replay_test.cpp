/*
 * Checks how the text of a replay becomes a list of timed input events, and how bad text or a bad
 * source is refused. parseReplay works on a string and loadReplayFile on a path; both answer with
 * events or with an error, and a refusal leaves no events. The key combination test goes one step
 * further and feeds InputState by hand, where beginFrame separates the taps of one frame from the
 * next while held modifiers stay down.
 */
#include "engine/replay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace eng {
namespace {

using Kind = ReplayEvent::Kind;

TEST(ReplayParse, ReadsEveryEventKindAndSortsByTime) {
    auto r = parseReplay(
        "# a drag of the crate\n"
        "1.5 release\n"
        "1.0 press 0 -3   # world point\n"
        "1.2 drag 2.5 -3\n"
        "\n"
        "2 press @hero/torso\n"
        "3 click btnNext\n"
        "4 key escape\n"
        "4.5 key Space\n"
        "5 touch-begin 640 360\n"
        "5.1 touch-move 700 360\n"
        "5.2 touch-end 700 360\n"
        "5.3 touch-cancel\n");
    ASSERT_TRUE(r.ok()) << r.error;
    // Eleven events from thirteen lines: the comment and the blank line give none.
    ASSERT_EQ(r.events.size(), 11u);
    EXPECT_EQ(r.events[0].kind, Kind::Press);
    EXPECT_EQ(r.events[0].position, Vec2(0, -3));
    EXPECT_EQ(r.events[0].line, 3);
    EXPECT_EQ(r.events[1].kind, Kind::Drag);
    EXPECT_EQ(r.events[1].position, Vec2(2.5f, -3));
    EXPECT_EQ(r.events[2].kind, Kind::Release);
    // The "@" makes it a press on an object and is not kept in the target.
    EXPECT_EQ(r.events[3].kind, Kind::PressObject);
    EXPECT_EQ(r.events[3].target, "hero/torso");
    EXPECT_EQ(r.events[4].kind, Kind::Click);
    EXPECT_EQ(r.events[4].target, "btnNext");
    EXPECT_EQ(r.events[5].kind, Kind::Key);
    EXPECT_EQ(r.events[5].target, "escape");
    EXPECT_EQ(r.events[6].target, "space");  // as the window names it
    EXPECT_EQ(r.events[7].kind, Kind::TouchBegin);
    EXPECT_EQ(r.events[10].kind, Kind::TouchCancel);
}

TEST(ReplayParse, AccelerationAndHeldKeysNamedWithSpaces) {
    // A held key takes the rest of the line as its name, so "Left Shift" needs no quotes. A plain
    // "key" takes a single word.
    auto r = parseReplay("1 accel 0 2.5 -1\n2 key-down Left Shift\n3 key-up left shift\n");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].kind, Kind::Accel);
    EXPECT_FLOAT_EQ(r.events[0].acceleration.y, 2.5f);
    EXPECT_FLOAT_EQ(r.events[0].acceleration.z, -1);
    EXPECT_EQ(r.events[1].kind, Kind::KeyDown);
    EXPECT_EQ(r.events[1].target, "left shift");  // as the window names it
    EXPECT_EQ(r.events[2].kind, Kind::KeyUp);
}

// A key with modifiers is played as the modifiers held around a tap, and the game sees the
// tap under its own name and under the combination's.
TEST(ReplayParse, KeyCombinationsHoldTheirModifiersAroundTheTap) {
    auto r = parseReplay("1 key ctrl+S\n2 key ctrl+shift+z\n");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.events[0].target, "ctrl+s");
    EXPECT_FALSE(parseReplay("1 key ctrl+nosuchkey\n").ok());
    InputState in;
    in.applyKey("left ctrl");
    in.applyKey("left shift");
    in.applyKey("z");
    EXPECT_TRUE(in.keyDown("z"));
    EXPECT_TRUE(in.keyDown("ctrl+shift+z"));
    // A combination needs exactly the modifiers that are held: with shift down as well, this is
    // not ctrl+z.
    EXPECT_FALSE(in.keyDown("ctrl+z"));
    // The new frame forgets the tap of z but not the held ctrl, which is why the next tap counts
    // as ctrl+z once shift is up.
    in.beginFrame();
    in.applyKeyUp("left shift");
    in.applyKey("z");
    EXPECT_TRUE(in.keyDown("ctrl+z"));
    in.beginFrame();
    in.applyKey("right ctrl");
    EXPECT_FALSE(in.keyDown("ctrl+right ctrl"));  // a modifier alone is no combination
}

TEST(ReplayParse, EventsAtTheSameTimeKeepTheirOrder) {
    // Sorting by time must be stable: if equal times could change places, the release might come
    // before its press.
    auto r = parseReplay("1 press 0 0\n1 drag 1 0\n1 release\n");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.events[0].kind, Kind::Press);
    EXPECT_EQ(r.events[1].kind, Kind::Drag);
    EXPECT_EQ(r.events[2].kind, Kind::Release);
}

TEST(ReplayParse, RefusesAMalformedLineWithItsNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each case breaks one rule. "nan" is refused although number parsers commonly accept it, and
    // -4e38 and 1e39 are beyond what a float can hold, about 3.4e38.
    const Case cases[] = {
        {"1 press 0 0\nsoon press 0 0\n", "line 2: bad time"},
        {"-1 release\n", "line 1: negative time"},
        {"1\n", "line 1: missing event"},
        {"1 jump\n", "line 1: unknown event \"jump\""},
        {"1 press 0\n", "line 1: \"press\" takes two numbers"},
        {"1 press a b\n", "line 1: \"press\" takes two numbers"},
        {"1 press @\n", "line 1: \"press\" takes two numbers"},
        {"# ok\n1 drag 1 2 3\n", "line 2: \"drag\" takes two numbers"},
        {"1 release now\n", "line 1: \"release\" takes no arguments"},
        {"1 click\n", "line 1: \"click\" takes one name"},
        {"1 key escape enter\n", "line 1: \"key\" takes one name"},
        {"1 touch-end\n", "line 1: \"touch-end\" takes two numbers"},
        {"nan release\n", "line 1: bad time"},
        {"1 accel 0 1\n", "line 1: \"accel\" takes three numbers"},
        {"1 accel 0 1 g\n", "line 1: \"accel\" takes three numbers"},
        {"1 key-down\n", "line 1: \"key-down\" takes a key name"},
        // Hostile numbers: no endless run, no body flung to infinity, no unknown key.
        {"1e300 release\n", "line 1: time 1e300 is past the longest replay (3600 s)"},
        {"3600.5 key escape\n", "line 1: time 3600.5 is past the longest replay"},
        {"1 press 1e300 0\n", "line 1: coordinate 1e+300 is out of range (at most 1000000 either way)"},
        {"1 drag 0 -4e38\n", "line 1: coordinate -4e+38 is out of range"},
        {"1 touch-begin 1e7 0\n", "line 1: coordinate 10000000 is out of range"},
        {"1 key escpe\n", "line 1: unknown key \"escpe\""},
        {"1 key-down left shoft\n", "line 1: unknown key \"left shoft\""},
        {"1 accel 0 0 1e39\n", "line 1: acceleration 1e+39 is out of range"},
    };
    for (const Case& c : cases) {
        auto r = parseReplay(c.text);
        EXPECT_FALSE(r.ok()) << c.text;
        EXPECT_TRUE(r.events.empty()) << c.text;
        // rfind from position 0 is a test for a prefix, so a case may leave out the end of a long
        // message.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.text << " gave: " << r.error;
    }
}

// A pipe used to be opened and waited on for ever; a device was read up to the size limit.
TEST(ReplayFile, FoldersDevicesPipesAndOversizedSourcesAreRefusedWithWhy) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zephlume_replay_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "good.txt") << "1 press 0 0\n2 release\n";
    // One byte over the limit, and all of it a comment that would parse without error, so only the
    // size can be the reason for the refusal.
    std::ofstream(dir / "big.txt") << std::string(kMaxReplayBytes + 1, '#');
    // Nobody writes to this pipe, so opening it to read in the usual blocking way would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        const char* error;  // "" when read
    };
    const Case cases[] = {
        {dir / "good.txt", ""},
        {dir, "is a folder, not a replay file"},
        {"/dev/zero", "is not a regular file (a device, pipe or socket); refused"},
        {dir / "pipe", "is not a regular file (a device, pipe or socket); refused"},
        {dir / "big.txt", "larger than 8 MB; refused"},
        {dir / "absent.txt", "cannot be read"},
    };
    for (const Case& c : cases) {
        ReplayParse r = loadReplayFile(c.path.string());
        // The whole message is compared here, not just its start, and "" stands for a file that
        // was read.
        EXPECT_EQ(r.error, c.error) << c.path;
        EXPECT_EQ(r.events.size(), *c.error ? 0u : 2u) << c.path;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace eng
