// The SDL_mixer back end: clips as mixer chunks, one mixer channel per playing sound.
// Sections: the library; the back end; the device.
#include <SDL.h>
#include <SDL_loadso.h>
#include <SDL_mixer.h>

#include <map>
#include <set>
#include <vector>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/log.h"

namespace eng {

// ---------------- the library ----------------

// On the desktop the sound library is loaded by the worker that opens the sound device:
// loaded with the game, it and the libraries it brings (decoders, a synthesizer and theirs)
// cost every start milliseconds before the game's first line runs, and slow the video
// start-up's own loading after. The browser and Android builds link it in.
namespace {

#define ZEPHLUME_MIXER_CALLS(X) \
    X(OpenAudio) X(CloseAudio) X(QuerySpec) X(AllocateChannels) X(LoadWAV_RW) X(FreeChunk) X(PlayChannelTimed) \
    X(HaltChannel) X(Pause) X(Resume) X(Volume) X(Playing)

struct MixerCalls {
#define ZEPHLUME_MIXER_CALL(name) decltype(&Mix_##name) name = nullptr;
    ZEPHLUME_MIXER_CALLS(ZEPHLUME_MIXER_CALL)
#undef ZEPHLUME_MIXER_CALL
};
MixerCalls gMix;

#ifdef ZEPHLUME_MIXER_LIBRARY
// Loads the library once; false (logged) when it or one of its calls is missing.
bool loadMixer() {
    static void* library = nullptr;
    if (library) return true;
    void* found = SDL_LoadObject(ZEPHLUME_MIXER_LIBRARY);
    bool complete = found != nullptr;
#define ZEPHLUME_MIXER_CALL(name)                                                                                 \
    if (complete)                                                                                                 \
        complete = (gMix.name = reinterpret_cast<decltype(gMix.name)>(SDL_LoadFunction(found, "Mix_" #name))) != \
                   nullptr;
    ZEPHLUME_MIXER_CALLS(ZEPHLUME_MIXER_CALL)
#undef ZEPHLUME_MIXER_CALL
    if (!complete) {
        log::warn(std::string("no sound: cannot load the sound library " ZEPHLUME_MIXER_LIBRARY ": ") + SDL_GetError());
        if (found) SDL_UnloadObject(found);
        gMix = {};
        return false;
    }
    library = found;
    return true;
}
#else
bool loadMixer() {
#define ZEPHLUME_MIXER_CALL(name) gMix.name = &Mix_##name;
    ZEPHLUME_MIXER_CALLS(ZEPHLUME_MIXER_CALL)
#undef ZEPHLUME_MIXER_CALL
    return true;
}
#endif

}  // namespace

// ---------------- the back end ----------------

namespace {
constexpr int kChannels = 64;

class MixerClip : public AudioClip {
public:
    MixerClip(std::string name, Mix_Chunk* chunk, double lengthSec, const void* owner)
        : chunk(chunk), owner(owner) {
        name_ = std::move(name);
        lengthSec_ = lengthSec;
    }
    Mix_Chunk* chunk;
    const void* owner;
};

double chunkSeconds(const Mix_Chunk& chunk) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!gMix.QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return 0;
    int bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    return static_cast<double>(chunk.alen) / (static_cast<double>(freq) * channels * bytesPerSample);
}

class MixerBackend : public AudioBackend {
public:
    MixerBackend() : owners_(kChannels, 0) {}
    ~MixerBackend() override {
        gMix.HaltChannel(-1);
        for (Mix_Chunk* c : chunks_) gMix.FreeChunk(c);
        gMix.CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::shared_ptr<AudioClip> load(const std::string& name, const std::string& path) override {
        files::ReadResult file = files::read(path);
        if (!file.ok()) {
            log::error("sound \"" + name + "\": " + path + " " + file.error());
            return nullptr;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(file.bytes.data(), static_cast<int>(file.bytes.size()));
        Mix_Chunk* chunk = rw ? gMix.LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) {
            log::error("sound \"" + name + "\": cannot load " + path + ": " + SDL_GetError());
            return nullptr;
        }
        chunks_.push_back(chunk);
        return std::make_shared<MixerClip>(name, chunk, chunkSeconds(*chunk), this);
    }

    int play(AudioClip& clip, bool loop, float volume) override {
        auto* mc = dynamic_cast<MixerClip*>(&clip);
        if (!mc || mc->owner != this) return -1;  // a clip of an earlier back end
        int ch = gMix.PlayChannelTimed(-1, mc->chunk, loop ? -1 : 0, -1);
        if (ch < 0 || ch >= kChannels) return -1;  // every channel busy: this sound is dropped
        gMix.Volume(ch, toMixVolume(volume));
        int handle = next_++;
        owners_[static_cast<std::size_t>(ch)] = handle;
        channels_[handle] = ch;
        return handle;
    }
    void stop(int handle) override {
        if (int ch = owned(handle); ch >= 0) {
            gMix.HaltChannel(ch);
            owners_[static_cast<std::size_t>(ch)] = 0;
        }
        channels_.erase(handle);
        paused_.erase(handle);
    }
    // The pause is kept here too: the mixer marks a pause with the tick count, which is
    // still 0 in the first millisecond after start-up.
    void pause(int handle) override {
        if (int ch = owned(handle); ch >= 0) {
            gMix.Pause(ch);
            paused_.insert(handle);
        }
    }
    void resume(int handle) override {
        if (int ch = owned(handle); ch >= 0) gMix.Resume(ch);
        paused_.erase(handle);
    }
    void setVolume(int handle, float volume) override {
        if (int ch = owned(handle); ch >= 0) gMix.Volume(ch, toMixVolume(volume));
    }
    bool channelPlaying(int handle) const override {
        int ch = owned(handle);
        return ch >= 0 && gMix.Playing(ch) && !paused_.count(handle);
    }

private:
    static int toMixVolume(float v) { return static_cast<int>(clamp01(v) * MIX_MAX_VOLUME + 0.5f); }
    // The channel still playing this handle's sound, or -1 once the channel went to another.
    int owned(int handle) const {
        auto it = channels_.find(handle);
        if (it == channels_.end()) return -1;
        return owners_[static_cast<std::size_t>(it->second)] == handle ? it->second : -1;
    }
    std::vector<Mix_Chunk*> chunks_;
    std::vector<int> owners_;
    std::map<int, int> channels_;
    std::set<int> paused_;
    int next_ = 1;
};

bool gMixerOpen = false;
}  // namespace

// ---------------- the device ----------------

bool openAudioDevice() { return finishAudioDevice(gMixerOpen || startAudioDevice()); }

bool startAudioDevice() {
    if (!loadMixer()) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::warn(std::string("no sound: cannot start SDL audio: ") + SDL_GetError());
        return false;
    }
    if (gMix.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log::warn(std::string("no sound: cannot open an audio device: ") + SDL_GetError());
        // The audio subsystem stays started: stopping it waits out its device watcher (about
        // a tenth of a second) on the way to the first frame. It ends with the process.
        return false;
    }
    gMix.AllocateChannels(kChannels);
    // A pause in the first millisecond would not hold (see MixerBackend::pause).
    while (SDL_GetTicks64() == 0) SDL_Delay(1);
    return true;
}

bool finishAudioDevice(bool started) {
    if (!started || gMixerOpen) return started;
    setAudioBackend(std::make_unique<MixerBackend>());
    gMixerOpen = true;
    return true;
}

void closeAudioDevice() {
    if (!gMixerOpen) return;
    setAudioBackend(nullptr);
    gMixerOpen = false;
}

}  // namespace eng
