#pragma once
// "My levels": the levels a player saved from the editor, each to play or to edit, and a
// button to make a new one. Reached from level select; its pages stay as they are.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui.h"

class MyLevels : public eng::Component {
public:
    eng::Ref<eng::GameObject> rows;  // its inactive child "levelRow" is the model of each row
    eng::Ref<eng::Text> emptyText;
    eng::Ref<eng::Text> pageText;
    int rowsPerPage = 6;

    void start() override;
    void buttonHandler(eng::GameObject* button);

private:
    void showPage();
    int pageCount() const;
    std::vector<eng::Ref<eng::GameObject>> shown_;
    int page_ = 0;
};
