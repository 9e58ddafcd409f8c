/*
 * Sets up the shared game data when a level scene starts, linking this component and the scene's
 * MainScript into it, then starts the music. A later win message travels back through that link to
 * MainScript, which runs the win sequence.
 */
#include "level/game_main.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "level/main_script.h"
#include "state/game_data.h"
#include "state/game_manager.h"
#include "state/music_script.h"

ENG_REGISTER_COMPONENT(GameMain, "GameMain") {
    t.field("levelData", &GameMain::levelData);
    t.field("hero", &GameMain::hero);
    t.message("gameWin", &GameMain::gameWin);
}

void GameMain::start() {
    GameData::isInGame = true;
    GameData& gd = GameData::getInstance();
    gd.resetData();
    gd.maing = this;
    eng::GameObject* ui = eng::runtime().find("GameUI", true);
    MainScript* main = ui ? ui->getComponent<MainScript>() : nullptr;
    // Only logged: the null link is stored all the same, and start() goes on to the music.
    if (!main) eng::log::error("GameMain: the level has no object \"GameUI\" with a MainScript");
    gd.main = main;
    if (main) main->timeCount = 0;
    // The menus bring the persistent audio player; a level started on its own makes it.
    musicScript::ensurePlayer();
    GameManager::getInstance().playMusic("bgmusic", false);
}

void GameMain::gameWin() {
    // Without a linked MainScript the win is dropped silently.
    if (MainScript* main = GameData::getInstance().main.get()) main->gameWin(false);
}
