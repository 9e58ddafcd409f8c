#include "publisher/zr_reward_manager.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "publisher/zr_ad_manager.h"
#include "publisher/zr_kuozhan.h"

ENG_REGISTER_COMPONENT(ZRRewardManager, "ZRRewardManager") {
    t.message("RewardCallBack", &ZRRewardManager::RewardCallBack);
}

std::function<void()> ZRRewardManager::rewardAction;
eng::Ref<ZRRewardManager> ZRRewardManager::instance_;

ZRRewardManager& ZRRewardManager::ensure() {
    if (ZRRewardManager* live = instance_.get()) return *live;
    eng::GameObject* g = eng::runtime().createObject("GameObject");
    auto* receiver = g->addComponent<ZRRewardManager>();
    receiver->Reset();
    return *receiver;
}

void ZRRewardManager::awake() {
    if (!instance_) instance_ = this;
    else if (instance_.get() != this) eng::destroy(gameObject());
    eng::runtime().dontDestroyOnLoad(gameObject());
}

// The action belongs to the receiver: it goes when the receiver goes (the end of a run).
void ZRRewardManager::onDestroy() {
    if (instance_.get() == this) rewardAction = nullptr;
}

void ZRRewardManager::Reset() {
    if (gameObject()->name() != kObjectName) gameObject()->setName(kObjectName);
    ZR_KuoZhan::Zero(transform());
    eng::log::info("激励管理器已就绪");
}

void ZRRewardManager::RewardCallBack() {
    // Taken out before it runs, so that an action which asks for another video keeps the
    // new request pending instead of clearing it.
    std::function<void()> action = std::move(rewardAction);
    rewardAction = nullptr;
    if (action) action();
}

bool ZRRewardManager::ShowVideoAD(const std::string& objectName, const std::string& callbackMethod,
                                  const std::string& callbackValue) {
    return ZRADManager::ShowVideoAD(objectName, callbackMethod, callbackValue);
}

bool ZRRewardManager::ShowAD(const std::string& method, const std::string& objectName,
                             const std::string& callbackMethod, const std::string& callbackValue) {
    return ZRADManager::ShowAD(method, objectName, callbackMethod, callbackValue);
}
