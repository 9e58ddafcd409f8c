#pragma once
// ModalPanel: the base of every panel that opens over a screen and holds play while it is
// up (hint, skip, coin shop, notices, pause, reminder, compliance screens). It owns the
// three things every such panel does the same way:
//
// - the slide: an inner child named "panel" slides to local y 40 to show and to a height
//   above the screen to hide, with an exponential ease-out that ignores the time scale (so
//   it runs while play is frozen);
// - the labels: written from the text table by key each time the panel shows, so they
//   follow the language;
// - the freeze and its hand-over: an open panel locks input and sets the time scale to 0;
//   a panel that opens another one down a chain hands the freeze over, and only the last
//   panel of the chain to close releases it.
//
// A new panel derives from ModalPanel, lists its labels, and calls the steps it needs from
// its own messages (the names its scenes bind stay the panel's own):
//
//     class PanelPause : public ModalPanel {
//     public:
//         void showMe() { open(); }                        // labels, freeze, slide in
//         void OnClick(eng::GameObject* g) {
//             if (!takeAnswer(g, {"btnClose", "btnShop"})) return;  // click; one answer per showing
//             if (g->name() == "btnClose") slideOut(460, panel::kSlideSec, panel::whileAlive(this, &PanelPause::OnHideCompleted));
//             if (g->name() == "btnShop") { slideOut(460, panel::kSlideSec, {}); passTo<PanelBuyCoin>(shop.get()); }
//         }
//         void OnHideCompleted() { closeAfterSlide(); }    // goes; releases play unless handed over
//     protected:
//         std::vector<Label> labels() const override { return {{"title", "pauseTitle"}, {"btnClose", "btnClose"}}; }
//     };
//
// and registers its fields and messages as usual (ENG_REGISTER_COMPONENT). A panel whose
// sliding child is an editor-set field overrides slider(); one with labels outside its
// sliding child overrides writeLabels() and calls the base first.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "panels/panel_tools.h"  // panel::whileAlive, panel::playSfx and the label helpers

class ModalPanel : public eng::Component {
public:
    // Opens the panel on `g`: shows the object and calls showMe() of its `P`. Returns that
    // panel (null when `g` is null or carries none).
    template <class P>
    static P* show(eng::GameObject* g) {
        if (!g) return nullptr;
        g->setActive(true);
        P* p = g->getComponent<P>();
        if (p) p->showMe();
        return p;
    }

    // Play frozen (input locked, time scale 0) or released (unlocked, time scale 1).
    static void freeze();
    static void release();

protected:
    // A label written each time the panel shows: the text of `key` goes on the object
    // `child` below the sliding child (or on the first label inside it).
    struct Label {
        std::string child;
        std::string key;
    };
    virtual std::vector<Label> labels() const { return {}; }
    virtual void writeLabels();
    // The sliding child: the object named "panel" below this one, looked up each time.
    virtual eng::GameObject* slider() const;

    // Writes the labels, freezes play and slides in to panel::kShownY over `seconds`; `shown` runs
    // when the slide ends. Starts a new showing (see takeAnswer).
    void open(double seconds = panel::kSlideSec, std::function<void()> shown = {});
    // Slides out to `hiddenY` over `seconds`; `hidden` runs when the slide ends.
    void slideOut(float hiddenY, double seconds, std::function<void()> hidden);
    // The end of a hide: the panel's object goes, and play is released unless the panel
    // this one handed over to is still showing.
    void closeAfterSlide();
    // Opens the panel on `next` and hands the freeze over to it: this panel's own close
    // then leaves play frozen while `next` shows.
    template <class P>
    P* passTo(eng::GameObject* next) {
        handedTo_ = next;
        return show<P>(next);
    }
    // Plays the click and says whether this press is the panel's answer: the first press,
    // since the panel opened, on one of the buttons named in `answers`. Later presses (during
    // the slide-out) and other buttons do nothing more.
    bool takeAnswer(eng::GameObject* pressed, std::initializer_list<const char*> answers);
    // Starts a new showing without sliding (a panel that passes straight on, or a notice).
    void beginShowing();

private:
    eng::Ref<eng::GameObject> handedTo_;
    bool answered_ = false;
};
