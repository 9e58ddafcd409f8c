#pragma once
// Platform services other than stored settings: the system language, opening an address,
// and the bridge to the Android host activity. Each has a desktop form and a test double.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/message.h"

namespace eng {

// Numbered as the game's language test expects (6, 40 and 41 are Chinese).
enum class SystemLanguage : int {
    Chinese = 6,
    English = 10,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};

// Reads a locale string such as "zh_CN.UTF-8" or "en_US".
SystemLanguage languageFromLocale(const std::string& locale);
// The first of the languages the system prefers (SDL_GetPreferredLocales: the device's on
// Android, LANGUAGE, else LANG, on a Linux desktop); English when none.
SystemLanguage preferredLanguage();

class Platform {
public:
    virtual ~Platform() = default;
    virtual SystemLanguage systemLanguage() const = 0;
    virtual void setSystemLanguage(SystemLanguage lang) = 0;  // the --lang override
    // Opens a web or store address in the system; false when it could not.
    virtual bool openURL(const std::string& url) = 0;
};

// The system: its preferred language (see preferredLanguage); addresses through SDL_OpenURL,
// which hands them to the system's opener (on Android too). Only web, store and mail
// addresses are opened.
class DesktopPlatform : public Platform {
public:
    DesktopPlatform();
    SystemLanguage systemLanguage() const override { return language_; }
    void setSystemLanguage(SystemLanguage lang) override { language_ = lang; }
    bool openURL(const std::string& url) override;

private:
    SystemLanguage language_;
};

class TestPlatform : public Platform {
public:
    SystemLanguage systemLanguage() const override { return language; }
    void setSystemLanguage(SystemLanguage lang) override { language = lang; }
    bool openURL(const std::string& url) override {
        openedURLs.push_back(url);
        return true;
    }
    SystemLanguage language = SystemLanguage::English;
    std::vector<std::string> openedURLs;
};

struct HostCall {
    std::string method;
    std::vector<std::string> args;
};

// True for the addresses the game may open: http, https, store ("market:") and mail.
bool isOpenableAddress(const std::string& url);

// The Android host activity: methods called by name with zero to three strings. A call
// that the host cannot take returns false; the caller takes its failure path. The host
// answers by sending a named message with one string to a scene object found by name.
class HostBridge {
public:
    virtual ~HostBridge() = default;
    virtual bool call(const std::string& method, const std::vector<std::string>& args) = 0;
    // Called by the runtime on the main thread once a frame, before the updates: a host
    // whose answers arrive from another thread delivers them here.
    virtual void deliverPending() {}
    // An integer field of the host activity's configuration object (its resources'
    // configuration, fetched once), such as "navigationHidden"; nothing where there is none.
    virtual std::optional<int> configurationInt(const std::string& /*field*/) { return std::nullopt; }
};

// Delivers one answer of the host: the message `method` with the string `value` to the
// first active object named `objectName`. A missing object or receiver is logged; false
// when nothing received it.
bool sendHostMessage(const std::string& objectName, const std::string& method, const std::string& value);

// On the desktop there is no host: every call fails.
class DesktopHost : public HostBridge {
public:
    bool call(const std::string&, const std::vector<std::string>&) override { return false; }
};

// Records calls; `reply` sends a named message to a named scene object, as the host would.
class RecordingHost : public HostBridge {
public:
    bool call(const std::string& method, const std::vector<std::string>& args) override {
        calls.push_back({method, args});
        return available;
    }
    // Finds the active object named `objectName` and sends it `message`; false when absent.
    bool reply(const std::string& objectName, const std::string& message, const std::string& arg = "");
    std::optional<int> configurationInt(const std::string& field) override {
        auto it = configuration.find(field);
        if (it == configuration.end()) return std::nullopt;
        return it->second;
    }
    bool available = true;
    std::vector<HostCall> calls;
    std::map<std::string, int> configuration;  // the configuration object's integer fields
};

}  // namespace eng
