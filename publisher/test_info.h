#pragma once
// Where the publisher's debug reporters (ADTools, TouchDetection) show their texts: the test
// pop-out panel once the game installs one, the log until then.
#include <functional>
#include <string>

namespace zr {

void showTestInfo(const std::string& text);
void closeTestInfo();
// Installs the panel's open and close; empty functions bring back the log.
void setTestInfoPanel(std::function<void(const std::string&)> show, std::function<void()> close);

}  // namespace zr
