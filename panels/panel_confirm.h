#pragma once
// A yes-or-no question asked before something the player cannot take back (watching a
// video for a level, deleting the account): a title, what the answer does, and the two
// buttons. Yes slides the question out and then does what was asked; No only slides it out.
// Play is held while it shows, as under every panel.
//
// Use: `PanelConfirm::ask(title, body, onYes)`. A screen may place the template
// "PanelConfirm" itself; otherwise the first question makes one from it.
#include <functional>
#include <string>

#include "engine/gameobject.h"
#include "panels/modal_panel.h"

class PanelConfirm : public ModalPanel {
public:
    static constexpr float kHiddenY = 460;
    static constexpr const char* kTemplate = "PanelConfirm";

    // Asks on the screen's confirmation panel; null (logged) when there is none to be had.
    static PanelConfirm* ask(const std::string& title, const std::string& body, std::function<void()> onYes);

    void showMe(const std::string& title, const std::string& body, std::function<void()> onYes);
    void OnClick(eng::GameObject* g);
    void OnHideCompleted();

    const std::string& title() const { return title_; }
    const std::string& body() const { return body_; }

protected:
    std::vector<Label> labels() const override { return {{"btnYes", "btnYes"}, {"btnCancel", "btnNo"}}; }
    void writeLabels() override;

private:
    std::string title_, body_;
    std::function<void()> onYes_;
    bool yes_ = false;
};
