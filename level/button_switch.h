#pragma once
// Shows and hides overlay objects when its button is pressed: the pause pair swaps the
// pause button for the paused cover and back. Bound in scene data to the button's
// "switchObjects" message; the pause itself is MainScript's.
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"

class ButtonSwitch : public eng::Component {
public:
    std::vector<eng::Ref<eng::GameObject>> show;
    std::vector<eng::Ref<eng::GameObject>> hide;

    void switchObjects(eng::GameObject* pressed);
};
