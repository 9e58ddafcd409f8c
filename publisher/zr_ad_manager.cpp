// Sections: life of the instance; named adverts; calls by name; the counted request; the
// rewarded video.
#include "publisher/zr_ad_manager.h"

#include <climits>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "publisher/show_ad_manager.h"
#include "publisher/zr_host.h"
#include "publisher/zr_reward_manager.h"

// Turns static advert requests into host calls by method name. The named shortcuts and the ShowAD
// overloads all end in zr::callHostOrLog; the shortcuts drop its result. For a rewarded video the
// action is stored in ZRRewardManager, and the host is given that receiver's address to report to.
// None of the static calls uses the component instance.
ENG_REGISTER_COMPONENT(ZRADManager, "ZRADManager") {}

std::shared_ptr<ADList> ZRADManager::_ADList;
eng::Ref<ZRADManager> ZRADManager::_instance;

// ---------------- life of the instance ----------------

void ZRADManager::awake() {
    if (_instance && _instance.get() != this) {
        eng::destroy(gameObject());
        // Returning here keeps a second copy from replacing _instance or loading the list again.
        return;
    }
    _instance = this;
    _ADList = ADList::load();
}

void ZRADManager::Reset() {
    eng::log::info("广告管理器已就绪");
    // A ShowADManager already present is left as it is; only a newly added one gets its own Reset.
    if (!getComponent<ShowADManager>()) gameObject()->addComponent<ShowADManager>()->Reset();
}

// ---------------- named adverts ----------------

void ZRADManager::ShowTestNative() { ShowAD("ShowTestNative"); }
void ZRADManager::ShowTestTable() { ShowAD("ShowTestChaPing"); }
void ZRADManager::ShowADOnPlay() { ShowAD("ShowADOnPlay"); }
void ZRADManager::ShowADOnAnyWhere() { ShowAD("ShowADOnAnyWhere"); }
void ZRADManager::ShowADOnStart() { ShowAD("ShowADOnStart"); }
void ZRADManager::ShowADOnSetting() { ShowAD("ShowADOnSetting"); }
void ZRADManager::ShowADOnFinish() { ShowAD("ShowADOnFinish"); }
void ZRADManager::ShowADOnPause() { ShowAD("ShowADOnPause"); }
void ZRADManager::ShowADOnBack() { ShowAD("ShowADOnBack"); }
void ZRADManager::OrvexExit() { ShowAD("OrvexExit"); }
void ZRADManager::ShowOPPO() { ShowAD("ShowOPPO"); }
void ZRADManager::ShowVIVO() { ShowAD("ShowVIVO"); }
void ZRADManager::Show233() { ShowAD("Show233"); }
void ZRADManager::ShowSanXing() { ShowAD("ShowSanXing"); }

void ZRADManager::ShowOV() {
    ShowOPPO();
    ShowVIVO();
}

// ---------------- calls by name ----------------

bool ZRADManager::ShowAD(const std::string& method) { return zr::callHostOrLog(method); }

bool ZRADManager::ShowAD(const std::string& method, const std::string& objectName) {
    return zr::callHostOrLog(method, {objectName});
}

bool ZRADManager::ShowAD(const std::string& method, const std::string& objectName, const std::string& callbackMethod) {
    return zr::callHostOrLog(method, {objectName, callbackMethod});
}

bool ZRADManager::ShowAD(const std::string& method, const std::string& objectName, const std::string& callbackMethod,
                         const std::string& callbackValue) {
    return zr::callHostOrLog(method, {objectName, callbackMethod, callbackValue});
}

bool ZRADManager::ShowVideoAD(const std::string& objectName, const std::string& callbackMethod,
                              const std::string& callbackValue) {
    // Passes three arguments, the count ZRSimHost::showVideo insists on.
    return ShowAD("ShowVideo", objectName, callbackMethod, callbackValue);
}

// ---------------- the counted request ----------------

void ZRADManager::ShowOV(const std::string& Key, int clickNum) {
    eng::Settings& prefs = eng::prefs();
    const int stored = prefs.getInt(Key, 0);
    // Stays at INT_MAX, since adding 1 there would overflow a signed int.
    prefs.setInt(Key, stored == INT_MAX ? INT_MAX : stored + 1);
    // With clickNum 2 the first two calls only store 1 and 2; the third stores 3, which passes 2,
    // so the count returns to 0 and both adverts are requested. The count restarts whether or not
    // the host takes them.
    if (prefs.getInt(Key, 0) > clickNum) {
        prefs.setInt(Key, 0);
        ShowOPPO();
        ShowVIVO();
    }
}

// ---------------- the rewarded video ----------------

bool ZRADManager::ShowVideo(std::function<void()> action) {
    // Stored before the host is asked, so that a report arriving during the call already finds its
    // action.
    ZRRewardManager::rewardAction = std::move(action);
    ZRRewardManager& receiver = ZRRewardManager::ensure();
    // The receiver's actual object name is read, because the host's message is addressed by name.
    return ShowVideoAD(receiver.gameObject()->name(), ZRRewardManager::kCallbackMethod, "");
}
