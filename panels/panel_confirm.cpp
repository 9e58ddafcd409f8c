/*
 * Puts one question on a reusable panel and keeps its callback until the panel has slid away.
 * ask() finds or makes the panel and passes the question to showMe(), which stores it before
 * open(). A press reaches OnClick(), which records the answer and starts the slide;
 * OnHideCompleted() closes the panel and then acts on what was recorded.
 */
#include "panels/panel_confirm.h"

#include <utility>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"

ENG_REGISTER_COMPONENT(PanelConfirm, "PanelConfirm") {
    t.message("OnClick", &PanelConfirm::OnClick);
    t.message("OnHideCompleted", &PanelConfirm::OnHideCompleted);
}

PanelConfirm* PanelConfirm::ask(const std::string& title, const std::string& body, std::function<void()> onYes) {
    PanelConfirm* p = eng::findObjectOfType<PanelConfirm>(true);
    if (!p) {
        eng::GameObject* made = eng::runtime().instantiateTemplate(kTemplate);
        // The component is expected on the template's child "question", not on its root, so
        // renaming that child makes ask() fail with the logged error.
        eng::Transform* question = made ? made->transform().find("question") : nullptr;
        p = question ? question->gameObject().getComponent<PanelConfirm>() : nullptr;
        if (!p) {
            eng::log::error(std::string("confirm: the template \"") + kTemplate + "\" gives no PanelConfirm; \"" + title +
                            "\" cannot be asked");
            return nullptr;
        }
    }
    p->showMe(title, body, std::move(onYes));
    return p;
}

void PanelConfirm::showMe(const std::string& title, const std::string& body, std::function<void()> onYes) {
    title_ = title;
    body_ = body;
    onYes_ = std::move(onYes);
    yes_ = false;
    // An object stays hidden while any ancestor is inactive, so the whole parent chain is switched
    // on before opening.
    for (eng::GameObject* g = gameObject(); g; g = g->parent()) g->setActive(true);
    open();
}

void PanelConfirm::writeLabels() {
    ModalPanel::writeLabels();
    eng::GameObject* root = slider();
    if (eng::Text* t = panel::firstLabelUnder(panel::findDeep(root, "tiptitle"))) t->text = title_;
    if (eng::Text* t = panel::firstLabelUnder(panel::findDeep(root, "tipcosttip"))) t->text = body_;
}

void PanelConfirm::OnClick(eng::GameObject* g) {
    if (!takeAnswer(g, {"btnYes", "btnCancel"})) return;
    yes_ = g->name() == "btnYes";
    slideOut(kHiddenY, panel::kSlideSec / 2, panel::whileAlive(this, &PanelConfirm::OnHideCompleted));
}

// The answer acts once the question is out of the way (and play released), so what it
// opens (a video, a host screen) comes over a settled screen.
void PanelConfirm::OnHideCompleted() {
    closeAfterSlide();
    // The member is emptied before the call, so a callback that asks a new question on this panel
    // keeps the new onYes_, and the old one cannot run twice.
    std::function<void()> yes = std::exchange(onYes_, nullptr);
    if (yes_ && yes) yes();
}
