#pragma once
// Plays a shipped sandbox scene with its replay (assets/replays/sandbox/NAME.txt, NAME the
// scene's file name) headless, as the game's own command line does.
#include <fstream>
#include <sstream>
#include <string>

#include "engine/replay.h"
#include "tests/game/level_rig.h"

namespace sandbox {

inline std::string replayPathOf(const eng::Runtime& rt, const std::string& scene) {
    for (auto& s : rt.buildList())
        if (s.name == scene) {
            std::string file = s.file;  // "sandbox/bee.json"
            return "assets/replays/" + file.substr(0, file.rfind('.')) + ".txt";
        }
    return "";
}

// Loads `scene`, plays its replay and runs `seconds` of frames in all. False when the scene
// or its replay cannot be read.
inline bool play(rig::Level& L, const std::string& scene, double seconds) {
    std::ifstream in(replayPathOf(L.rt, scene));
    if (!in) {
        ADD_FAILURE() << "no replay for " << scene;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    eng::ReplayParse parse = eng::parseReplay(text.str());
    if (!parse.ok()) {
        ADD_FAILURE() << scene << " replay: " << parse.error;
        return false;
    }
    if (!L.rt.loadSceneNow(scene)) return false;
    eng::ReplayPlayer player(std::move(parse.events));
    while (L.rt.realTime() < seconds - 1e-9) {
        player.apply(L.rt, L.rt.realTime());
        L.rt.frame(rig::kFrameSec);
    }
    return true;
}

}  // namespace sandbox
