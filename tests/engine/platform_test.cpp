#include "engine/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace eng {
namespace {

// The language comes from SDL's preferred locales, which on a Linux desktop read the locale
// variables; any Chinese locale is Chinese, and no locale at all is English.
TEST(PreferredLanguage, AnyChineseLocaleIsChineseAndNoneIsEnglish) {
    const char* vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* v : vars) {
        const char* value = std::getenv(v);
        saved[v] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    struct Case {
        const char* var;
        const char* value;
        SystemLanguage expected;
    };
    const Case cases[] = {
        {"LANG", "zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {"LANG", "zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"LANGUAGE", "zh_HK:en", SystemLanguage::ChineseTraditional},
        {"LANG", "en_GB.UTF-8", SystemLanguage::English},
        {"LANG", "de_DE.UTF-8", SystemLanguage::Unknown},
        {"LANG", nullptr, SystemLanguage::English},
    };
    for (const Case& c : cases) {
        for (const char* v : vars) unsetenv(v);
        if (c.value) setenv(c.var, c.value, 1);
        EXPECT_EQ(preferredLanguage(), c.expected) << c.var << "=" << (c.value ? c.value : "(none)");
        EXPECT_EQ(DesktopPlatform().systemLanguage(), c.expected) << c.var << "=" << (c.value ? c.value : "(none)");
    }
    for (auto& [v, value] : saved) {
        if (value) setenv(v.c_str(), value->c_str(), 1);
        else unsetenv(v.c_str());
    }
}

}  // namespace
}  // namespace eng
