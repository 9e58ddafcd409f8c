#pragma once
// Advert triggers placed on single objects:
// - ShowADOnAnyWhere / ShowADOnPlay: before their first frame, every button and toggle of the
//   loaded scenes asks for the anywhere / gameplay advert when used (wired once).
// - ShowADOnFinish: asks for the finish advert each time its object is enabled.
// - ClickAD: presses on its object (its collider, or its button) ask for its advert after
//   `clicksBeforeAd` presses that pass without one; host failures are silent.
// - OV_ClickAD: presses do nothing; its static ShowAD makes an argument-less host call.
#include <string>

#include "engine/component.h"
#include "publisher/ad_list.h"

class ShowADOnAnyWhere : public eng::Component {
public:
    void start() override;
    // The editor set-up: transform reset, named "ShowADOnAnyWhere".
    void Reset();
};

class ShowADOnPlay : public eng::Component {
public:
    void start() override;
    // The editor set-up: transform reset, named "ShowADOnPlay".
    void Reset();
};

class ShowADOnFinish : public eng::Component {
public:
    void onEnable() override;
};

class ClickAD : public eng::Component {
public:
    ADClass _adtype = ADClass::ShowADOnAnyWhere;
    int clicksBeforeAd = 0;  // "弹出广告的点击次数"

    void awake() override;
    void onPointerDown(const eng::PointerInfo& p) override;
    // Counts one press; asks for the advert once the count passes clicksBeforeAd.
    void press();
    // The host call of `_adtype`, argument-less and silent on failure.
    void ShowAD();

private:
    int ClickTime = 0;
};

class OV_ClickAD : public eng::Component {
public:
    // The argument-less host call `ADName`; a failure logs "接口：" + ADName + "没有实现。".
    static void ShowAD(const std::string& ADName);
};
