/*
 * Sends debug texts to an installed panel, or to the log while none is set; the two functions sit
 * in local statics, built on first use.
 */
#include "publisher/test_info.h"

#include "engine/log.h"

namespace zr {

namespace {
std::function<void(const std::string&)>& showPanel() {
    static std::function<void(const std::string&)> show;
    return show;
}
std::function<void()>& closePanel() {
    static std::function<void()> close;
    return close;
}
}  // namespace

void showTestInfo(const std::string& text) {
    if (showPanel()) showPanel()(text);
    else eng::log::info("test panel: " + text);
}

// Without a panel there is nothing to close.
void closeTestInfo() {
    if (closePanel()) closePanel()();
}

void setTestInfoPanel(std::function<void(const std::string&)> show, std::function<void()> close) {
    showPanel() = std::move(show);
    closePanel() = std::move(close);
}

}  // namespace zr
