#pragma once
// The advert facade: the one place through which the game asks the host activity for an
// advert. Every operation is static; the component on "ZR_ADManager" (next to
// ShowADManager) holds the live instance and the button-role asset.
//
//   ZRADManager::ShowADOnPlay();                       // host method "ShowADOnPlay"
//   ZRADManager::ShowOV("levelEndCount", 2);           // OPPO + VIVO on every third call
//   ZRADManager::ShowVideo([] { grantReward(); });     // runs once the host reports the reward
#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "publisher/ad_list.h"

class ZRADManager : public eng::Component {
public:
    static constexpr const char* kObjectName = "ZR_ADManager";

    static std::shared_ptr<ADList> _ADList;  // the button-role asset, loaded by the instance
    static ZRADManager* instance() { return _instance.get(); }

    // A second copy destroys its object; the first becomes the instance and loads the asset.
    void awake() override;
    // The editor set-up: announces itself and adds the ShowADManager beside it.
    void Reset();

    // ---- named adverts: one argument-less host call each ----
    static void ShowTestNative();
    static void ShowTestTable();  // host method "ShowTestChaPing"
    static void ShowADOnPlay();
    static void ShowADOnAnyWhere();
    static void ShowADOnStart();
    static void ShowADOnSetting();
    static void ShowADOnFinish();
    static void ShowADOnPause();
    static void ShowADOnBack();
    static void OrvexExit();
    static void ShowOPPO();
    static void ShowVIVO();
    static void Show233();
    static void ShowSanXing();
    static void ShowOV();  // "ShowOPPO", then "ShowVIVO"

    // ---- calls by name ----
    // The host method `method` with the given call-back object, method and value (as many
    // as given, in that order); the failure line is logged. True when the host took it.
    static bool ShowAD(const std::string& method);
    static bool ShowAD(const std::string& method, const std::string& objectName);
    static bool ShowAD(const std::string& method, const std::string& objectName, const std::string& callbackMethod);
    static bool ShowAD(const std::string& method, const std::string& objectName, const std::string& callbackMethod,
                       const std::string& callbackValue);
    // Host method "ShowVideo" with the call-back address.
    static bool ShowVideoAD(const std::string& objectName, const std::string& callbackMethod,
                            const std::string& callbackValue);

    // Counts a request under the stored integer `Key`; once the count passes `clickNum`
    // it starts again at 0 and the OPPO and VIVO adverts are asked for.
    static void ShowOV(const std::string& Key, int clickNum);

    // Starts a rewarded video; `action` runs once, when the host reports the reward. A
    // pending earlier action is dropped. True when the host took the request (the action
    // stays pending either way).
    static bool ShowVideo(std::function<void()> action);

private:
    static eng::Ref<ZRADManager> _instance;
};
