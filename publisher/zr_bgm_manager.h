#pragma once
// The publisher's background music: the persistent keeper "ZR_BGM Manager" loops one track
// and remembers whether music is on (stored "BGM_TYPE", 1 on, 0 off, default 1); a
// settings panel (ZR_MusicSetting) offers an on/off toggle and a volume slider from 0 to 10
// (stored "BGM_VOLUME_TYPE", default 6). Anyone switches the music by raising BGM_ON or
// BGM_OFF.
//
// The track is the publisher's home-screen music: it plays in the scenes listed in
// `playInScenes` (all scenes when the list is empty) and rests elsewhere, where the game's
// own music takes over; whether it is on stays stored as it was.
//
// Scene data:
//   {"name": "ZR_BGM Manager", "components": [
//      {"type": "AudioSource", "loop": true},
//      {"type": "ZR_BgmManager", "_backGroundMusic": "sound/bgmusic", "playInScenes": ["ZR_Home"]}]}
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "publisher/zr_events.h"
#include "state/stored_keys.h"

class ZR_BgmManager : public eng::Component {
public:
    static constexpr const char* kObjectName = "ZR_BGM Manager";
    static inline const std::string BGM_TYPE = keys::kBgmType;
    static inline const std::string BGM_VOLUME_TYPE = keys::kBgmVolumeType;
    static inline zr::Event<> BGM_ON, BGM_OFF;

    static ZR_BgmManager* instance() { return instance_.get(); }

    eng::Ref<eng::AudioSource> _aud;  // the music player
    std::string _backGroundMusic;     // the track's clip ("sound/bgmusic"); empty: the player's own
    std::vector<std::string> playInScenes;

    // The editor set-up: placed at the origin, named, with a looping player.
    void Reset();

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void BGM_Play();
    void BGM_Stop();

private:
    bool playsHere() const;
    void follow();
    int onToken_ = 0, offToken_ = 0;
    std::string scene_;
    static inline eng::Ref<ZR_BgmManager> instance_;
};

// The music settings on a panel: a toggle for on/off, a slider 0..10 and an optional label
// "音量：" + the volume. Does nothing at all without a music keeper.
class ZR_MusicSetting : public eng::Component {
public:
    eng::Ref<eng::Toggle> _BGMController;
    eng::Ref<eng::Text> _volumeValue;
    eng::Ref<eng::Slider> _volumeSlider;

    void start() override;
    // Stores the slider's volume (a whole number), shows it and gives it to the music.
    void BGM_Volume_Setting();
};
