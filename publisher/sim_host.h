#pragma once
// The simulated host, chosen with --host sim: a desktop stand-in for the Android host
// activity that a player can use. "ShowVideo" shows a short simulated video (the panel
// ZRSimVideoPanel) that the player watches to the end, which reports the reward to the
// call-back address, or closes early, which grants nothing. The compliance queries
// ("SetEmail", "SetMoreGame", "SetPolicy") answer on the next frame with the configured
// numbers (state/game_config.h: "simEmailNumber", "simMoreGame", "simPolicy"); "MoreGame"
// and "Policy" open the configured addresses; advert calls are logged. A method the real
// host does not offer fails, as it would on the device.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/platform.h"

class ZRSimVideoPanel;

class ZRSimHost : public eng::HostBridge {
public:
    static constexpr const char* kVideoTemplate = "ZRSimVideo";

    bool call(const std::string& method, const std::vector<std::string>& args) override;
    void deliverPending() override;

    // The video panel on screen, if any.
    ZRSimVideoPanel* video() const;

private:
    struct Answer {
        std::string objectName, method, value;
    };
    bool showVideo(const std::vector<std::string>& args);
    bool answerQuery(const std::string& method, const std::vector<std::string>& args);
    bool openPage(const std::string& method);

    eng::Ref<eng::GameObject> video_;
    std::vector<Answer> pending_;
};

// The simulated video: a countdown over a full-screen panel that the player can watch to
// the end or close. Counts real time, so it runs over panels that freeze play.
class ZRSimVideoPanel : public eng::Component {
public:
    float seconds = 5;                   // the length of the video
    eng::Ref<eng::GameObject> countdown;  // label: the seconds left
    eng::Ref<eng::GameObject> progress;   // bar: stretched with the time watched
    eng::Ref<eng::GameObject> floater;    // bobs up and down while the video plays

    // Where the reward is reported when the video ends.
    void play(const std::string& objectName, const std::string& method, const std::string& value, float lengthSec);
    // The close button: nothing is granted.
    void OnClose();

    float remainingSec() const { return remaining_; }

    void start() override;
    void update() override;

private:
    void showTime();
    void finish();
    std::string replyObject_, replyMethod_, replyValue_;
    float remaining_ = 5;
    float floaterY_ = 0;
    bool finished_ = false;
};
