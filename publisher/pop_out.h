#pragma once
// Panels that open by growing along one axis under a curve: NativeTestManager, the
// persistent test panel that any code fills with one static call (made from the template
// "ZRTestCanvas" on first use; the advert tools show their reports there), and
// PopOutController, the same motion on an ordinary panel opened and closed by a button
// whose label reads "<" when closed and ">" when open.
//
// The curve is a list of points [time, value] from [0, 0] to [1, 1], straight between them
// (empty: a straight line). Sizes are in reference pixels; the motion runs on game time.
//
// An animation stopped by the opposite request ends there: its running flag drops, and
// whether the panel counts as open stays as it was before that animation began.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"

enum class popDir { Horizontal = 0, Vertical = 1 };

class PopOutPanel : public eng::Component {
public:
    float initSize = 5;
    float popSize = 87.5f;
    float PanelWidth = 300, PanelHeight = 300;
    eng::Ref<eng::RectTransform> _rect;
    popDir _popOutDirection = popDir::Horizontal;
    bool _openPanel = false;
    std::vector<eng::Vec2> OpenCurve;
    float AnimaTime = 1;

    void SetSize(float value);
    bool PanelInAnimal() const { return PanelInOpenAnimal || PanelInCloseAnimal; }
    // Close if open, else open; nothing while an animation runs.
    void ChangePanelState();
    virtual void OpenPanel() = 0;
    virtual void ClosePanel() = 0;

    // The curve at `t` (0..1).
    float curveAt(float t) const;

protected:
    void animateOpen();
    void animateClose();
    virtual void opened() {}
    virtual void closed() {}
    bool PanelInOpenAnimal = false, PanelInCloseAnimal = false;

private:
    eng::Routine animate(bool opening);
    void stopAnimation();
    eng::RoutineId running_ = 0;
};

class NativeTestManager : public PopOutPanel {
public:
    static inline const std::string kTemplate = "ZRTestCanvas";
    eng::Ref<eng::Text> _infoText;
    std::string _defaultInfo;

    static NativeTestManager* instance() { return instance_.get(); }
    // Makes the panel when there is none, then opens it with `info` (none: the default text).
    static void ShowTestNative();
    static void ShowTestNative(const std::string& info);

    void OpenPanel() override { OpenPanel(_defaultInfo); }
    void OpenPanel(const std::string& info);
    void ClosePanel() override;

    void awake() override;
    void start() override;
    void onDestroy() override;

protected:
    void closed() override;

private:
    void showInfo(bool on);
    static inline eng::Ref<NativeTestManager> instance_;
};

class PopOutController : public PopOutPanel {
public:
    eng::Ref<eng::Text> Btn_text;
    std::string _openStr = ">";
    std::string _closeStr = "<";

    void OpenPanel() override;
    void OpenPanel(const std::string&) { OpenPanel(); }
    void ClosePanel() override;
    // The button's handler: plays the click and changes the state.
    void OnClick();

    void start() override;

protected:
    void opened() override;
    void closed() override;
};
