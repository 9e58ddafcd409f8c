#pragma once
// The splash scene's one component: it moves straight on to the main menu.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/runtime.h"

class StartSplash : public eng::Component {
public:
    // The scene the splash asks for. The menu scene is "MainMenu"; the splash has always
    // asked for it with a lower-case m, so the name is matched regardless of case.
    std::string nextScene = "mainMenu";

    void start() override;
};

// The build index of the scene whose name equals `name` regardless of case (an exact match
// first); -1 when the build has none.
int buildIndexIgnoringCase(const std::vector<eng::SceneEntry>& build, const std::string& name);
