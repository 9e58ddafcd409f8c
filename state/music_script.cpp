/*
 * Adds audio sources to one persistent object and trims them from a routine that runs beside the
 * per-frame check of the back key. PlayAudioClip puts each one-shot source at the back of asgroups
 * and recycle takes the oldest from the front, so that list is the state the two share. Looping
 * sources are not entered there, so a trim cannot remove them. The routine begins in start, after
 * the list is emptied.
 */
#include "state/music_script.h"

#include "state/assist.h"

#include "engine/gameobject.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/types.h"
#include "state/game_data.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(musicScript, "musicScript") { t.field("canRecycle", &musicScript::canRecycle); }

musicScript* musicScript::ensurePlayer() {
    eng::GameObject* music = eng::runtime().find("music", true);
    if (!music) music = eng::runtime().createObject("music");
    eng::runtime().dontDestroyOnLoad(music);
    musicScript* player = music->getComponent<musicScript>();
    if (!player) player = music->addComponent<musicScript>();
    GameManager& services = GameManager::getInstance();
    // An object the services already hold is kept, so repeated calls do not replace it.
    if (!services.music) services.music = music;
    return player;
}

void musicScript::start() {
    eng::runtime().dontDestroyOnLoad(gameObject());
    asgroups.clear();
    startRoutine(recycle());
}

eng::Routine musicScript::recycle() {
    for (;;) {
        co_await eng::waitSeconds(kRecyclePeriodSec);
        if (asgroups.size() <= kRecycleAbove) continue;
        // The check above guarantees more than 30 entries, so indices 0 to 14 exist. With 31
        // entries, 15 go and 16 stay; with 30, nothing happens.
        for (std::size_t i = 0; i < kRecycleCount; ++i) eng::destroy(asgroups[i].get());
        asgroups.erase(asgroups.begin(), asgroups.begin() + kRecycleCount);
    }
}

eng::AudioSource* musicScript::existingSourceOf(const eng::AudioClip& clip) const {
    // Clips are compared by name, not by pointer, so another clip object of the same name finds
    // the source too.
    for (eng::AudioSource* s : gameObject()->getComponentsInChildren<eng::AudioSource>())
        if (s->clip && s->clip->name() == clip.name()) return s;
    return nullptr;
}

eng::AudioSource* musicScript::PlayAudioClip(const std::shared_ptr<eng::AudioClip>& clip, bool isloop) {
    if (!clip) return nullptr;
    if (isloop) {
        if (eng::AudioSource* again = existingSourceOf(*clip)) {
            again->play();
            return again;
        }
    }
    auto* source = gameObject()->addComponent<eng::AudioSource>();
    source->clip = clip;
    source->minDistance = 1;
    source->maxDistance = 50;
    source->rolloffMode = eng::RolloffMode::Linear;
    source->loop = isloop;
    source->play();
    if (!isloop) asgroups.emplace_back(source);
    return source;
}

void musicScript::update() {
    // While a level shows its solution, the back key stops the show instead (it restarts the level).
    if (eng::Input::getKeyDown("escape") && !assist::show().active) stepUpOneScreen();
}

void musicScript::stepUpOneScreen() {
    const std::string scene = eng::runtime().activeSceneName();
    eng::log::info("back key in \"" + scene + "\"");
    // rfind from position 0 matches only at the front and minds case: "level3" leads to
    // "LevelMenu", while "LevelMenu" itself falls through to the next test.
    const char* up = scene.rfind("level", 0) == 0 ? "LevelMenu"
                     : scene == "LevelMenu"   ? "MainMenu"
                     : scene == "UserLevel"   ? "MyLevels"
                     : scene == "MyLevels"    ? "LevelMenu"
                                              : nullptr;
    // Play is released only for a scene that will load: a refused load leaves a frozen
    // level frozen under its panel.
    if (up && eng::runtime().loadScene(up)) GameData::getInstance().lockGame(false, true);
}
