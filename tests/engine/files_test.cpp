/*
 * Reads real files, folders, pipes and devices through files:: and checks what is refused and in
 * which words, then checks where resources:: looks for assets. TempDir supplies the files and
 * removes them again, while EnvAssets changes ZEPHLUME_ASSETS for one test and puts it back. The
 * asset tests put the variable in place before they ask for roots or build a Runtime, since the
 * answers they expect depend on it.
 */
#include "engine/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/resources.h"
#include "engine/runtime.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// The process id keeps two test runs apart, but within one process each TempDir has the same path:
// a second one alive at the same time would lose its files when the first is destroyed.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("zephlume_files_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    // The name may hold folders, as in "scenes/build.json". The unnamed stream closes at the end
    // of its statement, so the bytes are in the file before the path is returned.
    std::string write(const std::string& name, const std::string& bytes) const {
        fs::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << bytes;
        return (path / name).string();
    }
};

// A pipe or a device would block a read or never end it: each is refused before it is opened.
TEST(Files, ReadsRegularFilesWholeAndRefusesEverythingElseByKind) {
    TempDir dir;
    // The length 7 is given because a plain literal would end at its zero byte, leaving "one".
    const std::string text = dir.write("a.txt", std::string("one\0two", 7));
    const std::string big = dir.write("big.bin", std::string(3000, 'x'));
    ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::size_t limit;
        files::Problem problem;
        const char* error;
    };
    // The limit is inclusive: 3000 bytes pass under 3000 and are refused under 2999.
    const Case cases[] = {
        {text, files::kDefaultMaxBytes, files::Problem::None, ""},
        {big, 3000, files::Problem::None, ""},
        {big, 2999, files::Problem::TooLarge, "larger than 2999 bytes; refused"},
        {dir.path.string(), files::kDefaultMaxBytes, files::Problem::Folder, "is a folder"},
        {(dir.path / "pipe").string(), files::kDefaultMaxBytes, files::Problem::NotRegular,
         "is not a regular file (a device, pipe or socket); refused"},
        {"/dev/zero", files::kDefaultMaxBytes, files::Problem::NotRegular,
         "is not a regular file (a device, pipe or socket); refused"},
        {(dir.path / "absent").string(), files::kDefaultMaxBytes, files::Problem::Missing, "not found"},
    };
    for (const Case& c : cases) {
        files::ReadResult r = files::read(c.path, c.limit);
        EXPECT_EQ(r.problem, c.problem) << c.path;
        EXPECT_EQ(r.error(), c.error) << c.path;
        if (r.ok()) EXPECT_EQ(r.bytes.size(), r.size) << c.path;
        else EXPECT_TRUE(r.bytes.empty()) << c.path;
    }
    EXPECT_EQ(files::readAll(text), std::string("one\0two", 7));
    // Filled in by hand, so the wording for megabytes is checked without writing a file over 8 MB.
    files::ReadResult tooLarge;
    tooLarge.problem = files::Problem::TooLarge;
    tooLarge.limit = 8u * 1024 * 1024;
    EXPECT_EQ(tooLarge.error(), "larger than 8 MB; refused");

    files::ReadResult head = files::readHead(big, 16);
    EXPECT_TRUE(head.ok());
    EXPECT_EQ(head.bytes, std::string(16, 'x'));
    EXPECT_EQ(head.size, 3000u) << "the head read still tells the whole size";

    EXPECT_TRUE(files::isFile(text));
    for (const std::string& p : {dir.path.string(), (dir.path / "pipe").string(), std::string("/dev/null"),
                                (dir.path / "absent").string()})
        EXPECT_FALSE(files::isFile(p)) << p;
    EXPECT_TRUE(files::isFolder(dir.path.string()));
    // One slash stands between the parts whether or not the folder ends in one. An empty folder
    // adds none, as "/scenes/build.json" would start at the root.
    EXPECT_EQ(files::join("a/b", "c"), "a/b/c");
    EXPECT_EQ(files::join("a/b/", "c"), "a/b/c");
    EXPECT_EQ(files::join("", "scenes/build.json"), "scenes/build.json");
}

// `had` is kept apart from `saved` because a variable set to nothing differs from one not set. The
// old value is copied, as getenv's pointer may not outlast a setenv.
struct EnvAssets {
    std::string saved;
    bool had;
    explicit EnvAssets(const std::string& value) {
        const char* v = std::getenv("ZEPHLUME_ASSETS");
        had = v != nullptr;
        saved = v ? v : "";
        if (value.empty()) unsetenv("ZEPHLUME_ASSETS");
        else setenv("ZEPHLUME_ASSETS", value.c_str(), 1);
    }
    ~EnvAssets() {
        if (had) setenv("ZEPHLUME_ASSETS", saved.c_str(), 1);
        else unsetenv("ZEPHLUME_ASSETS");
    }
};

// The test binary sits in a build folder of the source tree: the game's assets are found from
// where the binary is, with no path built in, and the build's own folder (its sounds) after them.
TEST(AssetRoots, ABuildFolderFindsTheSourceTreeAboveItAndItsOwnSoundsAfter) {
    // Unset, so a value from the surrounding shell cannot take the first place among the roots.
    EnvAssets none("");
    auto roots = resources::findAssetRoots();
    ASSERT_GE(roots.size(), 2u);
    EXPECT_EQ(fs::weakly_canonical(roots[0]), fs::weakly_canonical(ZEPHLUME_SOURCE_ASSETS));
    EXPECT_TRUE(fs::exists(fs::path(roots[1]) / "sound" / "click.wav")) << roots[1];
}

// ZEPHLUME_ASSETS comes first for every kind of asset, and its scene list is the game's;
// what it lacks still comes from the game's own folders.
TEST(AssetRoots, ZephlumeAssetsIsSearchedFirstAndItsSceneListIsTheGames) {
    TempDir dir;
    dir.write("scenes/build.json", R"({"scenes": [{"name": "only", "file": "only.json"}]})");
    dir.write("scenes/only.json", R"({"objects": []})");
    dir.write("sound/click.wav", "not the game's click");
    // Declared after `dir`, so the variable is put back before the folder it names is removed.
    EnvAssets env(dir.path.string());
    EXPECT_EQ(resources::findAssetRoots().front(), dir.path.string());
    Runtime rt;
    ASSERT_EQ(rt.buildList().size(), 1u);
    EXPECT_EQ(rt.buildList().front().name, "only");
    EXPECT_EQ(resources::find("sound/click", {".wav"}), (dir.path / "sound" / "click.wav").string());
    auto sprite = resources::find("sprites/hero", {".svg", ".png"});
    ASSERT_TRUE(sprite);
    // Only the folder is compared, since either extension may be the one found.
    EXPECT_EQ(fs::weakly_canonical(*sprite).parent_path(), fs::weakly_canonical(ZEPHLUME_SOURCE_ASSETS) / "sprites");
}

}  // namespace
}  // namespace eng
