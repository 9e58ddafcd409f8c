#pragma once
// The click every press of a publisher's control plays. The publisher's screens come before
// the game's own (the home screen is the first scene), so the audio player is made here
// when there is none yet.
namespace zr {
void playClick();
}  // namespace zr
