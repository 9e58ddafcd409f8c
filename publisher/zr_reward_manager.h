#pragma once
// The receiver of the host's reward report: the object "ZR_RewardManager", created on the
// first rewarded-video request and kept for the rest of the run. It holds the one action
// waiting for the report and runs it once when "RewardCallBack" arrives.
#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/object.h"

class ZRRewardManager : public eng::Component {
public:
    static constexpr const char* kObjectName = "ZR_RewardManager";
    static constexpr const char* kCallbackMethod = "RewardCallBack";

    static ZRRewardManager* instance() { return instance_.get(); }
    // The reward waiting for the host's report; empty when none.
    static std::function<void()> rewardAction;

    // The receiver, created (and set up) if there is none yet.
    static ZRRewardManager& ensure();

    // The first copy becomes the instance, later ones destroy their object; all survive
    // scene loads.
    void awake() override;
    void onDestroy() override;
    // The set-up: named "ZR_RewardManager", transform reset, announced.
    void Reset();

    // The host's message "RewardCallBack" (its string, if any, is ignored): runs the
    // pending action once.
    void RewardCallBack();

    // The same calls as ZRADManager's of these names.
    static bool ShowVideoAD(const std::string& objectName, const std::string& callbackMethod,
                            const std::string& callbackValue);
    static bool ShowAD(const std::string& method, const std::string& objectName, const std::string& callbackMethod,
                       const std::string& callbackValue);

private:
    static eng::Ref<ZRRewardManager> instance_;
};
