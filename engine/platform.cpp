#include "engine/platform.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "engine/log.h"
#include "engine/runtime.h"

namespace eng {

SystemLanguage languageFromLocale(const std::string& locale) {
    std::string l;
    for (char c : locale) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l.rfind("zh", 0) == 0) {
        if (l.find("tw") != std::string::npos || l.find("hk") != std::string::npos ||
            l.find("hant") != std::string::npos)
            return SystemLanguage::ChineseTraditional;
        return SystemLanguage::ChineseSimplified;
    }
    if (l.rfind("en", 0) == 0 || l == "c" || l.rfind("c.", 0) == 0 || l == "posix") return SystemLanguage::English;
    if (l.empty()) return SystemLanguage::English;
    return SystemLanguage::Unknown;
}

DesktopPlatform::DesktopPlatform() {
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string locale;
    for (const char* v : vars) {
        const char* value = std::getenv(v);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    language_ = languageFromLocale(locale);
}

bool DesktopPlatform::openURL(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0 && url.rfind("market://", 0) != 0 &&
        url.rfind("mailto:", 0) != 0) {
        log::warn("openURL: refused an address that is not a web, store or mail address: " + url);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        log::warn("openURL: could not start xdg-open for " + url);
        return false;
    }
    if (pid == 0) {
        execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, WNOHANG);
    log::info("openURL: " + url);
    return true;
}

bool RecordingHost::reply(const std::string& objectName, const std::string& message, const std::string& arg) {
    GameObject* g = runtime().find(objectName);
    if (!g) return false;
    g->sendMessage(message, arg);
    return true;
}

}  // namespace eng
