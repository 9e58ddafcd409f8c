#pragma once
// Sound: clips loaded by name from assets/sound, and audio sources on scene objects.
// Without an audio device (headless, tests) the null back end still keeps time: a source
// "plays" for its clip's length of real time, so finished one-shot sources can be recycled
// alike. `openAudioDevice` installs the SDL_mixer back end.
//
//   auto* src = obj->addComponent<eng::AudioSource>();
//   src->clip = eng::loadAudioClip("sound\\click");
//   src->play();
// Scene data: {"type": "AudioSource", "clip": "sound/bgmusic", "loop": true, "playOnAwake": true}
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/registry.h"

namespace eng {

class AudioClip {
public:
    virtual ~AudioClip() = default;
    const std::string& name() const { return name_; }  // the last part of its resource name ("click")
    double lengthSec() const { return lengthSec_; }

protected:
    std::string name_;
    double lengthSec_ = 0;
};

// "sound\\click" or "sound/click" → assets/sound/click.wav (or .ogg), searched in every
// resource root (the build's synthesized sounds too). Null when missing (logged once).
// Clips are cached by name.
std::shared_ptr<AudioClip> loadAudioClip(const std::string& resourceName);

// The playing time of a RIFF/WAVE file's bytes; nothing when they are not one.
std::optional<double> wavDurationSec(const std::string& fileBytes);
// The same from the head of a file of `fileSize` bytes (the chunks before the samples).
std::optional<double> wavDurationSec(const std::string& head, std::size_t fileSize);

enum class RolloffMode { Logarithmic, Linear };

template <>
struct Codec<RolloffMode> {  // scene data: "Logarithmic" or "Linear"
    static void load(std::function<RolloffMode*()> dest, const Json& j, FieldLoader& loader);
    static void copy(RolloffMode& dst, const RolloffMode& src, const CopyMap&) { dst = src; }
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;          // may be switched on while playing: the clip then repeats
    float volume = 1.0f;        // 0..1, applied every frame while playing
    bool playOnAwake = false;   // plays whenever the source is enabled
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    RolloffMode rolloffMode = RolloffMode::Logarithmic;
    std::string clipName;  // scene data "clip": the clip to load on awake

    void play();
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const;  // false while paused
    bool isPaused() const { return paused_; }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    // Back-end handle of the sound now playing, -1 when none.
    int channel = -1;

private:
    bool playing_ = false, paused_ = false;
    float appliedVolume_ = -1;
};

// The sound back end (SDL_mixer when a device is open; otherwise nothing is heard).
// Handles name one start of a clip; a handle whose sound ended or was stopped reports
// not playing even if the mixer reuses its channel.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::shared_ptr<AudioClip> load(const std::string& name, const std::string& path) = 0;
    virtual int play(AudioClip& clip, bool loop, float volume) = 0;  // handle or -1
    virtual void stop(int handle) = 0;
    virtual void pause(int handle) = 0;
    virtual void resume(int handle) = 0;
    virtual void setVolume(int handle, float volume) = 0;
    virtual bool channelPlaying(int handle) const = 0;  // false when paused
};

// Installs a back end; null restores the silent one. Clears the clip cache.
void setAudioBackend(std::unique_ptr<AudioBackend> backend);
AudioBackend& audioBackend();

// Opens the sound device and installs the SDL_mixer back end; false (logged, the silent
// back end stays) when there is none. `closeAudioDevice` goes back to the silent one.
bool openAudioDevice();
void closeAudioDevice();
// The same in two halves, so that the slow first one (finding and opening the device) can
// run on a worker while the window opens: startAudioDevice on any thread once SDL video
// has started (no other SDL subsystem may start or stop meanwhile), then, on the frame
// thread, finishAudioDevice with its answer installs the back end. Both return whether
// there is sound.
bool startAudioDevice();
bool finishAudioDevice(bool started);

}  // namespace eng
