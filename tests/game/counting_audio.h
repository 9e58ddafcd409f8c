#pragma once
// A silent audio back end for tests that counts the starts of each clip.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio.h"

namespace testaudio {

// Counts the starts of each clip; a sound plays until stopped.
class CountingAudio : public eng::AudioBackend {
public:
    struct Clip : eng::AudioClip {
        explicit Clip(std::string n) {
            name_ = std::move(n);
            lengthSec_ = 1;
        }
    };
    std::shared_ptr<eng::AudioClip> load(const std::string& name, const std::string&) override {
        return std::make_shared<Clip>(name);
    }
    int play(eng::AudioClip& clip, bool, float) override {
        ++starts[clip.name()];
        live.insert(next);
        return next++;
    }
    void stop(int handle) override { live.erase(handle); }
    void pause(int) override {}
    void resume(int) override {}
    void setVolume(int, float) override {}
    bool channelPlaying(int handle) const override { return live.count(handle) > 0; }

    std::map<std::string, int> starts;
    std::set<int> live;
    int next = 1;
};

}  // namespace testaudio
