#pragma once
// Debug helpers of the publisher's integration: ADTools reports which objects asked for a
// pop-up, TouchDetection shows what lies under each touch (and presses it through the
// advert hub). Both show their reports on the test panel (publisher/test_info.h).
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

class ADTools {
public:
    static std::vector<std::string> pressedBtnName;  // reported and not yet finished

    static void InitTools();
    // Reports `_name` (once until finished) on the test panel.
    static void PressButton();
    static void PressButton(const std::string& _name);
    static void PressButtonFinish();
    static void PressButtonFinish(const std::string& _name);

private:
    static bool _isInited;
};

class TouchDetection : public eng::Component {
public:
    static TouchDetection* instance() { return instance_.get(); }

    // The first one survives scene loads; later ones remove their object.
    void awake() override;
    // P: the camera report; L: closes the test panel; each new touch: what lies under it.
    void update() override;
    // Lists the cameras in the log and on the test panel.
    void test();

private:
    void reportTouch(eng::Vec2 screen);
    int n = 0;  // touch reports shown so far
    static eng::Ref<TouchDetection> instance_;
};
