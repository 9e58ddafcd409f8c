#pragma once
// The root component of a level scene: resets the level's state when the scene starts,
// links the scene into the game state and starts the level music.
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"

class GameMain : public eng::Component {
public:
    std::vector<std::vector<int>> levelData;
    eng::Ref<eng::GameObject> hero;

    void start() override;
    // Reports a win to the level controller.
    void gameWin();

private:
    eng::Ref<eng::GameObject> finger;
};
