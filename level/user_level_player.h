#pragma once
// Plays a level file a player made (the "UserLevel" scene): the level controller runs it
// with no level number and stores nothing; Retry plays it again and the end panels' other
// buttons go back to the list of the player's levels.
#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui.h"

class UserLevelPlayer : public eng::Component {
public:
    eng::Ref<eng::Text> message;  // says why, when the level cannot be played
    std::string backScene = "MyLevels";

    void awake() override;
    void onDestroy() override;

private:
    void leave();
};
