#pragma once
// "Show me": the level plays its own winning solution (its shipped replay, timed from the
// level's start, at normal speed) while a ghost hand draws every press, hold and drag where
// it lands. Nothing of the run counts: no score, stars, progress, coins or guide keys. A tap
// or the back key stops it; at its end the level starts again for the player.
#include <optional>

#include "engine/component.h"
#include "engine/replay.h"
#include "objects/ghost_hand.h"

namespace Brellora {

class SolutionShow : public eng::Component {
public:
    static constexpr double kAfterEndSec = 2.0;  // the finished solution stays this long

    void start() override;
    void update() override;
    void onDestroy() override;
    // Ends the show and starts the level again for the player.
    void stop();

private:
    std::optional<eng::ReplayPlayer> player_;
    GhostHandView hand_;
    double startedAt_ = 0;
    long long playerPressesAtStart_ = 0;
    double endAt_ = -1;  // real time the show ends; negative while it plays
    bool handShown_ = false;
};

}  // namespace Brellora
