/*
 * Turns the system's preferred locale into a language, screens addresses before SDL opens them,
 * and passes the host's answers to scene objects. The locale is read once, while DesktopPlatform
 * is constructed; after that only setSystemLanguage changes the stored value. Refused addresses
 * and undelivered messages are logged and come back as false.
 */
#include "engine/platform.h"

#include <SDL.h>

#include <cctype>

#include "engine/log.h"
#include "engine/runtime.h"

namespace eng {

SystemLanguage languageFromLocale(const std::string& locale) {
    std::string l;
    for (char c : locale) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l.rfind("zh", 0) == 0) {
        // Region or script decides: "zh_TW" is lowered to "zh_tw" and gives Traditional, while
        // "zh_CN" or a bare "zh" falls through to Simplified.
        if (l.find("tw") != std::string::npos || l.find("hk") != std::string::npos ||
            l.find("hant") != std::string::npos)
            return SystemLanguage::ChineseTraditional;
        return SystemLanguage::ChineseSimplified;
    }
    // "c" is compared whole, since as a prefix it would also claim "ca_ES", which must end as
    // Unknown.
    if (l.rfind("en", 0) == 0 || l == "c" || l.rfind("c.", 0) == 0 || l == "posix") return SystemLanguage::English;
    if (l.empty()) return SystemLanguage::English;
    return SystemLanguage::Unknown;
}

SystemLanguage preferredLanguage() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    std::string first;
    // SDL returns null on failure and ends the array with a null language; either leaves the
    // string empty, which maps to English.
    if (locales && locales[0].language) {
        first = locales[0].language;
        if (locales[0].country) first += std::string("_") + locales[0].country;
    }
    SDL_free(locales);
    return languageFromLocale(first);
}

DesktopPlatform::DesktopPlatform() : language_(preferredLanguage()) {}

bool isOpenableAddress(const std::string& url) {
    for (const char* scheme : {"https://", "http://", "market://", "mailto:"})
        if (url.rfind(scheme, 0) == 0) return true;
    return false;
}

bool DesktopPlatform::openURL(const std::string& url) {
    if (!isOpenableAddress(url)) {
        log::warn("openURL: refused an address that is not a web, store or mail address: " + url);
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        log::warn("openURL: could not open " + url + " (" + SDL_GetError() + ")");
        return false;
    }
    log::info("openURL: " + url);
    return true;
}

bool sendHostMessage(const std::string& objectName, const std::string& method, const std::string& value) {
    GameObject* g = runtime().find(objectName);
    if (!g) {
        log::warn("host message \"" + method + "\": no active object named \"" + objectName + "\"");
        return false;
    }
    if (g->sendMessage(method, value) == 0) {
        log::warn("host message \"" + method + "\": the object \"" + objectName + "\" has no receiver for it");
        return false;
    }
    return true;
}

bool RecordingHost::reply(const std::string& objectName, const std::string& message, const std::string& arg) {
    return sendHostMessage(objectName, message, arg);
}

}  // namespace eng
