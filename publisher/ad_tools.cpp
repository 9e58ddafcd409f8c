// Sections: ADTools; TouchDetection.
#include "publisher/ad_tools.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "publisher/show_ad_manager.h"
#include "publisher/test_info.h"

ENG_REGISTER_COMPONENT(TouchDetection, "TouchDetection") {}

// ---------------- ADTools ----------------

std::vector<std::string> ADTools::pressedBtnName;
bool ADTools::_isInited = false;

namespace {
constexpr const char* kUnknownObject = "UnKnowObject";
}

// Also forgets the reports still open, so a later call lets names already pressed be shown again.
// The first press or finish runs it when nobody has.
void ADTools::InitTools() {
    pressedBtnName.clear();
    _isInited = true;
}

// Callers without a name share one entry: a second unnamed press is not shown until an unnamed
// finish has removed the first.
void ADTools::PressButton() { PressButton(kUnknownObject); }

void ADTools::PressButton(const std::string& _name) {
    if (!_isInited) InitTools();
    // The list works as a set. Skipping a listed name keeps it unique, which is why erasing one
    // entry in PressButtonFinish() is enough.
    if (std::find(pressedBtnName.begin(), pressedBtnName.end(), _name) != pressedBtnName.end()) return;
    pressedBtnName.push_back(_name);
    zr::showTestInfo("触发弹窗的对象名称为：" + _name);
}

void ADTools::PressButtonFinish() { PressButtonFinish(kUnknownObject); }

void ADTools::PressButtonFinish(const std::string& _name) {
    if (!_isInited) InitTools();
    auto it = std::find(pressedBtnName.begin(), pressedBtnName.end(), _name);
    // Finishing a name that was not reported, or was already finished, changes nothing.
    if (it != pressedBtnName.end()) pressedBtnName.erase(it);
}

// ---------------- TouchDetection ----------------

eng::Ref<TouchDetection> TouchDetection::instance_;

void TouchDetection::awake() {
    // The comparison with `this` keeps the registered instance from destroying itself. A duplicate
    // takes its whole game object with it and returns before it can replace instance_.
    if (instance_ && instance_.get() != this) {
        eng::destroy(gameObject());
        return;
    }
    instance_ = this;
    eng::runtime().dontDestroyOnLoad(gameObject());
}

void TouchDetection::update() {
    if (eng::Input::getKeyDown("p")) test();
    if (eng::Input::getKeyDown("l")) zr::closeTestInfo();
    // Only the start of a touch counts, so a finger held down or dragged across objects gives one
    // report.
    for (const eng::Touch& touch : eng::runtime().input().touches())
        if (touch.phase == eng::TouchPhase::Began) reportTouch(touch.position);
}

void TouchDetection::test() {
    std::string names;
    int number = 0;
    // The log gets one numbered line per camera, starting at 1, while the panel gets the bare
    // names joined by semicolons.
    for (eng::Camera* camera : eng::findObjectsOfType<eng::Camera>()) {
        ++number;
        eng::log::info("Camera " + std::to_string(number) + " Name:" + camera->gameObject()->name());
        names += camera->gameObject()->name() + ";";
    }
    zr::showTestInfo("正在使用的摄像机们为：\n" + names);
}

// What each camera sees under the touch: every collider at that point of the world.
void TouchDetection::reportTouch(eng::Vec2 screen) {
    std::string report;
    eng::PhysicsWorld* world = eng::runtime().module<eng::PhysicsWorld>();
    if (world) {
        for (eng::Camera* camera : eng::findObjectsOfType<eng::Camera>()) {
            // Each camera maps the same screen position to its own world point, so an object under
            // the touch for two cameras is listed and pressed once for each.
            for (eng::Collider* hit : world->overlapPointAll(camera->screenToWorld(screen))) {
                const std::string name = hit->gameObject()->name();
                report += name + ";\n";
                ShowADManager::ClickEvent(name);
            }
        }
    }
    // The number goes up for a touch that hit nothing as well, so two empty reports in a row can
    // still be told apart.
    n += 1;
    zr::showTestInfo(std::to_string(n) + "你点击到了这些按钮：\n" + report);
}
