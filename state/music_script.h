#pragma once
// The audio player on the persistent scene object "music": one audio source per played
// clip, a looping source reused by clip name, finished one-shot sources recycled in
// batches. It also maps the back key (escape) to a step up one screen: a level goes to
// "LevelMenu", "LevelMenu" to "MainMenu"; the main menu ignores it.
#include <memory>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"

class musicScript : public eng::Component {
public:
    static constexpr std::size_t kRecycleAbove = 30;  // one-shot sources kept before a trim
    static constexpr std::size_t kRecycleCount = 15;  // the oldest ones removed by a trim
    static constexpr double kRecyclePeriodSec = 0.1;

    bool canRecycle = false;
    std::vector<eng::Ref<eng::AudioSource>> asgroups;  // one-shot sources, oldest first

    // The persistent audio player: the object "music" with its player, made when the
    // running world has none, and handed to the game services.
    static musicScript* ensurePlayer();

    // A source playing `clip`: the existing source of that clip when looping, else a new
    // one. None for no clip.
    eng::AudioSource* PlayAudioClip(const std::shared_ptr<eng::AudioClip>& clip, bool isloop);

    void start() override;
    void update() override;

private:
    eng::Routine recycle();
    eng::AudioSource* existingSourceOf(const eng::AudioClip& clip) const;
    static void stepUpOneScreen();
};
