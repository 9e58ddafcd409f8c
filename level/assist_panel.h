#pragma once
// The assist options panel, opened from the main menu and the pause panel: four switches
// (a slower game, clear hazards, a calm screen, larger touch areas), each stored and heard
// at once; in a level the running level takes the change straight away. The panel's object
// stays active to hear its buttons; its "cover" shows and hides.
#include "engine/component.h"
#include "engine/object.h"

class AssistPanel : public eng::Component {
public:
    void open(eng::GameObject* button);
    void close(eng::GameObject* button);
    void toggled(eng::GameObject* toggle);

private:
    void showStates();
};
