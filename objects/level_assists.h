#pragma once
// The assist options at work in a level: a slower game, clear hazards (everything that
// bursts, burns or swallows outlined in yellow and black stripes, the goal ringed), a calm
// screen (gentler bursts) and larger touch areas. It sits on the level's overlay and reads
// the options as the level starts, and again whenever the assist panel changes one.
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace Brellora {

class LevelAssists : public eng::Component {
public:
    void start() override;
    void update() override;
    void onDestroy() override;
    // Reads the options again (the assist panel calls it after a change).
    void apply();

private:
    void markHazards();
    void mark(eng::GameObject& target, const char* sprite, float margin);
    void clearMarks();
    std::vector<eng::Ref<eng::GameObject>> marks_;
    double sinceScan_ = 0;
    bool contrast_ = false;
};

}  // namespace Brellora
