#pragma once
// A short notice that needs no answer: a line of text fades in near the bottom of the screen
// over whatever shows, stays a couple of seconds and fades out. It takes no press and holds
// nothing back, so play and the screen beneath go on. It answers a press whose request this
// device cannot carry out ("The privacy policy cannot be opened here.").
//
// Use: `Notice::post(text)`. A screen may place the template "Notice" itself; otherwise the
// first post makes one from it.
#include <string>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/ui.h"

class Notice : public eng::Component {
public:
    static constexpr double kFadeSec = 0.25;
    static constexpr double kHoldSec = 2.4;
    static constexpr const char* kTemplate = "Notice";

    // Shows `text` on the screen's notice; null (logged) when there is none to be had.
    static Notice* post(const std::string& text);
    // The notice of the running screen, if one has been made.
    static Notice* current();

    void say(const std::string& text);
    void update() override;

    bool showing() const { return left_ > 0; }
    const std::string& text() const { return text_; }

private:
    void setAlpha(float a);

    std::string text_;
    double left_ = 0;  // real seconds until it has faded out
};
