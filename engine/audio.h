#pragma once
// Sound: clips loaded by name from assets/sound, and audio sources on scene objects.
// Without an audio device (headless, tests) the null back end still keeps time: a source
// "plays" for its clip's length, so finished one-shot sources can be recycled alike.
#include <memory>
#include <string>

#include "engine/component.h"

namespace eng {

class AudioClip {
public:
    virtual ~AudioClip() = default;
    const std::string& name() const { return name_; }
    double lengthSec() const { return lengthSec_; }

protected:
    std::string name_;
    double lengthSec_ = 0;
};

// "sound\\click" or "sound/click" → assets/sound/click.wav (or .ogg). Null when missing.
// Clips are cached by name.
std::shared_ptr<AudioClip> loadAudioClip(const std::string& resourceName);

enum class RolloffMode { Logarithmic, Linear };

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    bool playOnAwake = false;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    RolloffMode rolloffMode = RolloffMode::Logarithmic;
    std::string clipName;  // scene data: the clip to load on awake

    void play();
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const;
    bool isPaused() const { return paused_; }

    void awake() override;
    void update() override;
    void onDestroy() override;

    // Back-end handle (a mixer channel), -1 when none.
    int channel = -1;

private:
    double startedAt_ = 0, pausedAt_ = 0;
    bool playing_ = false, paused_ = false;
};

// The sound back end (SDL_mixer when a device is open; otherwise nothing is heard).
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::shared_ptr<AudioClip> load(const std::string& name, const std::string& path) = 0;
    virtual int play(AudioClip& clip, bool loop, float volume) = 0;  // channel or -1
    virtual void stop(int channel) = 0;
    virtual void pause(int channel) = 0;
    virtual void resume(int channel) = 0;
    virtual void setVolume(int channel, float volume) = 0;
    virtual bool channelPlaying(int channel) const = 0;
};

// Installs a back end; null restores the silent one.
void setAudioBackend(std::unique_ptr<AudioBackend> backend);
AudioBackend& audioBackend();

}  // namespace eng
