// Zephlume: the command line, the start-up and the frame loop.
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>

#include "app/command_line.h"
#include "engine/log.h"
#include "engine/main_loop.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "engine/replay.h"
#include "engine/report.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/storage_sync.h"
#include "frontend/save_notice.h"
#include "publisher/sim_host.h"
#include "state/stored_progress.h"
#include "state/user_levels.h"

#ifdef __ANDROID__
#include "app/android_start.h"
#endif

namespace {

constexpr unsigned kHeadlessSeed = 20261223;
constexpr double kHeadlessFrameSec = 1.0 / 60.0;
// A headless run without --seconds stops this long after its last replay event.
constexpr double kHeadlessTailSec = 10.0;

std::string defaultPrefsPath() {
#ifdef __ANDROID__
    if (std::string path = androidSettingsPath(); !path.empty()) return path;
#endif
    const std::string folder = eng::storage::saveFolder();
    if (folder.empty()) {
        eng::log::warn("settings are kept in memory");
        return ":memory:";
    }
    return folder + "settings.db";
}

// Sprites drawn in a window are kept here for the next start; "" (nowhere) without a save
// folder, and in the browser, whose save folder is copied to the page's storage on every sync.
std::string spriteCacheFolder() {
    if (eng::storage::commitsOnFrameThread()) return "";
    const std::string folder = eng::storage::saveFolder();
    return folder.empty() ? "" : folder + "sprite-cache";
}

std::unique_ptr<eng::Platform> makePlatform(const std::string& lang) {
    auto platform = std::make_unique<eng::DesktopPlatform>();
    if (lang == "en") platform->setSystemLanguage(eng::SystemLanguage::English);
    if (lang == "zh") platform->setSystemLanguage(eng::SystemLanguage::ChineseSimplified);
    return platform;
}

std::optional<eng::ReplayPlayer> loadReplay(const std::string& path, std::string& error) {
    eng::ReplayParse parse = eng::loadReplayFile(path);
    if (!parse.ok()) {
        error = "replay " + path + ": " + parse.error;
        return std::nullopt;
    }
    return eng::ReplayPlayer(std::move(parse.events));
}

std::string buildListText(const eng::Runtime& rt) {
    std::string names;
    for (auto& s : rt.buildList()) names += (names.empty() ? "" : ", ") + s.name;
    if (names.empty()) return rt.buildListProblem().empty() ? "(empty)" : "(none: " + rt.buildListProblem() + ")";
    return names;
}

bool writeDump(const eng::Runtime& rt, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << eng::sceneDump(rt).dump(1) << "\n";
    if (!out) eng::log::error("dump " + path + ": cannot be written");
    return static_cast<bool>(out);
}

struct Run {
    CommandLine options;
    std::optional<eng::ReplayPlayer> replay;

    bool timeIsUp(const eng::Runtime& rt) const {
        if (options.seconds) return rt.realTime() >= *options.seconds - 1e-9;
        if (!options.headless) return false;
        double end = (replay ? replay->lastEventTime() : 0) + kHeadlessTailSec;
        return rt.realTime() >= end;
    }

    // One frame; false once the run is over.
    bool frame(eng::Runtime& rt, eng::Presentation* presentation) {
        if (timeIsUp(rt)) return false;
        double dt = kHeadlessFrameSec;
        if (eng::Window* window = presentation ? presentation->window() : nullptr) {
            if (!window->pumpEvents()) return false;
            dt = window->frameSeconds();
        }
        if (replay) replay->apply(rt, rt.realTime());
        rt.frame(dt);
        return true;
    }
};

// Everything a run holds. On the heap: in the browser the frames run after main() has
// returned to the page.
struct Game {
    Run run;
    std::unique_ptr<eng::Runtime> rt;
    eng::Presentation* presentation = nullptr;
    int status = 0;

    void leave() { rt->settings().flushAndWait(std::chrono::seconds(3)); }

    void finish() {
        const CommandLine& o = run.options;
        if (!o.dumpPath.empty() && !writeDump(*rt, o.dumpPath)) status = 1;
        if (!o.screenshotPath.empty() && !(presentation && presentation->screenshot(o.screenshotPath))) status = 1;
        if (o.report) std::cout << eng::runReport(*rt).dump() << std::endl;
    }
};

// Starts the game and runs its frames; returns the exit status.
int runGame(std::unique_ptr<Game> game) {
    const CommandLine& o = game->run.options;
    eng::RuntimeOptions ro;
    // The settings file opens on a worker while SDL starts; the window waits for it, so that a
    // second copy waiting for the file shows no window meanwhile.
    ro.settings = eng::openSettingsOnWorker(
        [path = o.prefsPath.empty() ? defaultPrefsPath() : o.prefsPath] { return eng::openSqliteSettings(path); });
    installSaveNoticeText();
    ro.platform = makePlatform(o.lang);
    if (o.host == "sim") ro.host = std::make_unique<ZRSimHost>();
#ifdef __ANDROID__
    // On a phone the host is the game's activity; there is no command line to choose another.
    ro.host = makeAndroidHost();
#endif
    ro.seed = o.seed ? *o.seed : (o.headless ? kHeadlessSeed : std::random_device{}());
    game->rt = std::make_unique<eng::Runtime>(std::move(ro));
    eng::Runtime& rt = *game->rt;

    if (!o.userDir.empty()) userlevels::setFolder(o.userDir);
    userlevels::launch().editPath = o.editPath;
    userlevels::launch().playPath = o.levelPath;
    std::string scene = o.scene;
    if (scene.empty() && !o.editPath.empty()) scene = "Editor";
    if (scene.empty() && !o.levelPath.empty()) scene = "UserLevel";
    if (scene.empty() && !rt.buildList().empty()) scene = rt.buildList().front().name;
    if (rt.buildIndexOf(scene) < 0) {
        std::cerr << "zephlume: no scene \"" << scene << "\" in the build list; the scenes are: " << buildListText(rt) << "\n";
        return 2;
    }
    eng::PresentationStart start;
    if (!o.headless) start = {scene, spriteCacheFolder()};
    game->presentation = eng::installPresentation(rt, o.headless, start);
    if (!o.headless && !game->presentation) {
        std::cerr << "zephlume: no window could be opened. To play without one, run headless, for example:\n"
                     "  build/zephlume --headless --scene level1 --replay assets/replays/level1.txt --seconds 20 --report\n";
        return 0;
    }
    setProgressMergeRules(rt.settings());
    for (auto& [key, value] : o.prefInts) rt.settings().setInt(key, value);
    for (auto& [key, value] : o.prefStrings) rt.settings().setString(key, value);
    // Headless frames are drawn only for a screenshot, which draws its own.
    if (game->presentation && o.headless) game->presentation->setDrawEveryFrame(false);
    if (!rt.loadSceneNow(scene)) {
        std::cerr << "zephlume: the scene \"" << scene << "\" could not be loaded (see the log above)\n";
        return 1;
    }

    // In the browser the call does not return: the game lives on with the page.
    Game* g = game.release();
    eng::runMainLoop({[g] { return g->run.frame(*g->rt, g->presentation); }, [g] { g->leave(); }, [g] { g->finish(); }});
    const int status = g->status;
    delete g;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) makes a settings write fail with an error, which the
    // store reports and keeps in memory, instead of ending the game.
    std::signal(SIGXFSZ, SIG_IGN);
    CommandLineParse parse = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parse.error.empty()) {
        std::cerr << "zephlume: " << parse.error << "\n" << usageText();
        return 2;
    }
    if (parse.options.help) {
        std::cout << usageText();
        return 0;
    }
    auto game = std::make_unique<Game>();
    game->run.options = parse.options;
    if (!game->run.options.replayPath.empty()) {
        std::string error;
        game->run.replay = loadReplay(game->run.options.replayPath, error);
        if (!game->run.replay) {
            std::cerr << "zephlume: " << error << "\n";
            return 2;
        }
    }
    return runGame(std::move(game));
}
