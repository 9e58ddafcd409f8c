#pragma once
// A button that leads to a scene: its click plays "click" and loads `scene`.
#include <string>

#include "engine/component.h"
#include "engine/object.h"

class SceneLink : public eng::Component {
public:
    std::string scene;
    void open(eng::GameObject* button);
};
