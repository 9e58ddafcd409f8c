// Sections: the shared motion; the test panel; the pop-out panel.
#include "publisher/pop_out.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/types.h"
#include "publisher/zr_click.h"
#include "publisher/test_info.h"

// Opens and closes panels by changing their size once a frame in a routine. animateOpen and
// animateClose stop a running motion, raise one flag and start animate, which at its end records
// the open state, clears the flags and calls opened or closed, where the panels adjust their text.
// The test panel is created from a template on demand and is installed as the target of the advert
// tools' reports. The codec here lets scene data give the direction as a word or a number.
template <>
struct eng::Codec<popDir> {
    // dest is called only for an accepted value, so a wrong one reports an error and leaves the
    // direction as it was.
    static void load(std::function<popDir*()> dest, const Json& j, FieldLoader& loader) {
        if (j == "Horizontal" || j == 0) *dest() = popDir::Horizontal;
        else if (j == "Vertical" || j == 1) *dest() = popDir::Vertical;
        else loader.error("expects \"Horizontal\" or \"Vertical\"");
    }
    static void copy(popDir& dst, const popDir& src, const CopyMap&) { dst = src; }
};

namespace {
// A template because each component has its own builder type, while the fields registered belong
// to their common base.
template <class T>
void describePopOut(eng::TypeBuilder<T>& t) {
    t.field("initSize", &PopOutPanel::initSize);
    t.field("popSize", &PopOutPanel::popSize);
    t.field("PanelWidth", &PopOutPanel::PanelWidth);
    t.field("PanelHeight", &PopOutPanel::PanelHeight);
    t.field("_rect", &PopOutPanel::_rect);
    t.field("_popOutDirection", &PopOutPanel::_popOutDirection);
    t.field("OpenCurve", &PopOutPanel::OpenCurve);
    t.field("AnimaTime", &PopOutPanel::AnimaTime);
    t.message("ChangePanelState", &PopOutPanel::ChangePanelState);
}

// The advert tools' reports go to the test panel.
const bool kTestPanelInstalled = [] {
    // Installed by the initialiser of a namespace-level constant, so no call is needed elsewhere.
    // A report creates the panel if necessary; a close request with no panel does nothing.
    zr::setTestInfoPanel([](const std::string& text) { NativeTestManager::ShowTestNative(text); },
                         [] {
                             if (NativeTestManager* m = NativeTestManager::instance()) m->ClosePanel();
                         });
    return true;
}();
}  // namespace

ENG_REGISTER_COMPONENT(NativeTestManager, "NativeTestManager") {
    describePopOut(t);
    t.field("_infoText", &NativeTestManager::_infoText);
}

ENG_REGISTER_COMPONENT(PopOutController, "PopOutController") {
    describePopOut(t);
    t.field("Btn_text", &PopOutController::Btn_text);
    t.field("_openStr", &PopOutController::_openStr);
    t.field("_closeStr", &PopOutController::_closeStr);
    t.message("OnClick", &PopOutController::OnClick);
}

// ---------------- the shared motion ----------------

void PopOutPanel::SetSize(float value) {
    // Without an assigned _rect the panel resizes its own transform.
    eng::RectTransform* rect = _rect ? _rect.get() : getComponent<eng::RectTransform>();
    if (!rect) return;
    // Only the moving axis takes the value. With the default sizes, SetSize(50) gives {50, 300}
    // when horizontal and {300, 50} when vertical.
    rect->sizeDelta = _popOutDirection == popDir::Vertical ? eng::Vec2{PanelWidth, value} : eng::Vec2{value, PanelHeight};
}

// Finds the first point at or after t and interpolates from the one before it, so the points must
// be in ascending time. With [0, 0], [0.5, 0.8], [1, 1], t = 0.25 gives 0.8 * 0.25 / 0.5 = 0.4,
// and t = 0.75 gives 0.8 + 0.2 * 0.25 / 0.5 = 0.9. Outside the points the nearest end value holds.
float PopOutPanel::curveAt(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    if (OpenCurve.empty()) return t;
    if (t <= OpenCurve.front().x) return OpenCurve.front().y;
    for (std::size_t i = 1; i < OpenCurve.size(); ++i) {
        const eng::Vec2 a = OpenCurve[i - 1], b = OpenCurve[i];
        if (t <= b.x) return b.x > a.x ? a.y + (b.y - a.y) * (t - a.x) / (b.x - a.x) : b.y;
    }
    return OpenCurve.back().y;
}

void PopOutPanel::ChangePanelState() {
    if (PanelInAnimal()) return;
    if (_openPanel) ClosePanel();
    else OpenPanel();
}

void PopOutPanel::stopAnimation() {
    // A stopped routine never reaches its end, so neither opened nor closed is called for it.
    if (running_) stopRoutine(running_);
    running_ = 0;
    PanelInOpenAnimal = PanelInCloseAnimal = false;
}

void PopOutPanel::animateOpen() {
    stopAnimation();
    // Raised after stopAnimation, which clears both flags and would otherwise wipe it out.
    PanelInOpenAnimal = true;
    running_ = startRoutine(animate(true));
}

void PopOutPanel::animateClose() {
    stopAnimation();
    PanelInCloseAnimal = true;
    running_ = startRoutine(animate(false));
}

// Closing runs the same curve backwards. With the default sizes, no curve and a quarter of the
// time gone, opening gives 5 + 87.5 * 0.25 = 26.875 and closing gives 5 + 87.5 * 0.75 = 70.625.
eng::Routine PopOutPanel::animate(bool opening) {
    double timer = 0;
    while (timer < AnimaTime) {
        co_await eng::endOfFrame();
        timer += eng::Time::deltaTime();
        const float t = static_cast<float>(timer / AnimaTime);
        SetSize(initSize + popSize * curveAt(opening ? t : 1 - t));
    }
    // Sets the exact end size, whatever the curve's last value is. With AnimaTime at zero or below
    // the loop is skipped and the panel goes straight here.
    SetSize(opening ? initSize + popSize : initSize);
    _openPanel = opening;
    PanelInOpenAnimal = PanelInCloseAnimal = false;
    // State, flags and id are settled before the hooks run, so a hook may start a new motion
    // without stopAnimation trying to stop this finished routine.
    running_ = 0;
    if (opening) opened();
    else closed();
}

// ---------------- the test panel ----------------

void NativeTestManager::ShowTestNative() { ShowTestNative(std::string()); }

void NativeTestManager::ShowTestNative(const std::string& info) {
    if (!instance_) {
        // The new object's awake sets instance_, so the second test below tells whether the
        // template really contained this component. If not, the object is destroyed again and the
        // text goes to the log.
        eng::GameObject* g = eng::runtime().instantiateTemplate(kTemplate);
        if (!instance_) {
            eng::log::error("test panel: the template \"" + kTemplate + "\" has no NativeTestManager; shown in the log: " + info);
            if (g) eng::destroy(g);
            return;
        }
        // The template's own text is saved before the first report overwrites it; later calls with
        // empty info show it again.
        if (eng::Text* text = instance_->_infoText.get()) instance_->_defaultInfo = text->text;
    }
    instance_->OpenPanel(info.empty() ? instance_->_defaultInfo : info);
}

void NativeTestManager::awake() {
    if (instance_) return;  // a later copy stays, unaddressed
    instance_ = this;
    eng::runtime().dontDestroyOnLoad(gameObject());
}

void NativeTestManager::start() {
    // ShowTestNative can open the panel right after creating it, before start runs. Collapsing it
    // then would hide the text just requested.
    if (_openPanel || PanelInAnimal()) return;
    SetSize(initSize);
    showInfo(false);
}

// The text shows only while the panel has room for it.
void NativeTestManager::showInfo(bool on) {
    if (eng::Text* text = _infoText.get()) text->gameObject()->setActive(on);
}

void NativeTestManager::closed() { showInfo(false); }

void NativeTestManager::onDestroy() {
    // A later copy was never the addressed panel, so its destruction must leave the reference
    // alone.
    if (instance_.get() == this) instance_.reset();
}

void NativeTestManager::OpenPanel(const std::string& info) {
    if (eng::Text* text = _infoText.get()) text->text = info;
    showInfo(true);
    // A closing panel turns round and opens. If it is already open or opening, only the text
    // changes and the motion is not restarted.
    if (PanelInCloseAnimal) animateOpen();
    else if (!_openPanel && !PanelInOpenAnimal) animateOpen();
}

void NativeTestManager::ClosePanel() {
    if (PanelInOpenAnimal) animateClose();
    else if (_openPanel && !PanelInCloseAnimal) animateClose();
}

// ---------------- the pop-out panel ----------------

void PopOutController::start() {
    if (!_rect) _rect = getComponent<eng::RectTransform>();
    // Replaces the initSize from the scene data with the panel's present width, and has to be read
    // before SetSize changes it. A width of 40 with the default popSize opens to 127.5.
    if (eng::RectTransform* rect = _rect.get()) initSize = rect->rectSize().x;
    SetSize(initSize);
    if (eng::Text* label = Btn_text.get()) label->text = _closeStr;
}

// These two restart the motion without looking at the state; a button press goes through
// ChangePanelState, which does the checking.
void PopOutController::OpenPanel() { animateOpen(); }
void PopOutController::ClosePanel() { animateClose(); }

void PopOutController::OnClick() {
    zr::playClick();
    ChangePanelState();
}

// The label changes when the motion has finished, so during opening it still shows _closeStr.
void PopOutController::opened() {
    if (eng::Text* label = Btn_text.get()) label->text = _openStr;
}

void PopOutController::closed() {
    if (eng::Text* label = Btn_text.get()) label->text = _closeStr;
}
