/*
 * Turns the button-role JSON into an ADList and maps role and advert values to their strings.
 * parse() starts from a complete set of empty lists and fills in what proves valid, so a bad entry
 * costs only itself and callers get a usable object even when the asset is missing or malformed.
 */
#include "publisher/ad_list.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/resources.h"

namespace {

// Indexed by the numeric value of ADType, so the order here must follow that enum.
const char* const kADTypeLabels[kADTypeCount] = {"OV都弹广告按钮", "OPPO广告的按钮", "VIVO广告的按钮",
                                                 "测试原生的按钮", "测试插屏的按钮", "游戏操作的按钮",
                                                 "激励广告的按钮", "不接广告的按钮", "更新列表的按钮"};
// Indexed by ADClass in enum order. ClickAD hands these strings to the host as method names, so a
// changed spelling changes the call.
const char* const kADClassNames[] = {"ShowTestNative", "ShowTestTable", "ShowADOnPlay", "ShowADOnAnyWhere",
                                     "ShowOPPO",       "ShowVIVO",      "ShowOV"};

// An absent key or a value of the wrong type leaves `out` at its default; only the wrong type is
// logged.
void readSwitch(const nlohmann::json& j, const char* key, bool& out, const std::string& label) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (it->is_boolean()) out = it->get<bool>();
    else eng::log::error(label + ": \"" + key + "\" expects true or false");
}

void readList(const nlohmann::json& entry, std::size_t index, ADList& out, const std::string& label) {
    const std::string where = label + ": buttonLists[" + std::to_string(index) + "]";
    if (!entry.is_object()) {
        eng::log::error(where + " expects an object");
        return;
    }
    auto type = entry.find("adType");
    // The checks run from left to right, so the value is read only once it is known to be an
    // integer. It is compared as a long long before being narrowed to int: 8 passes, while 9 and
    // -1 are refused.
    if (type == entry.end() || !type->is_number_integer() || type->get<long long>() < 0 ||
        type->get<long long>() >= kADTypeCount) {
        eng::log::error(where + ": \"adType\" expects a role number from 0 to " + std::to_string(kADTypeCount - 1));
        return;
    }
    // Entries that repeat an adType add their names to the same list; a later one does not replace
    // an earlier one.
    BtnList& list = out.list(static_cast<ADType>(type->get<int>()));
    auto names = entry.find("buttonNames");
    if (names == entry.end()) return;
    if (!names->is_array()) {
        eng::log::error(where + ": \"buttonNames\" expects a list of names");
        return;
    }
    for (const auto& n : *names) {
        if (n.is_string()) list.buttonNames.push_back(n.get<std::string>());
        else eng::log::error(where + ": a button name that is not a string is left out");
    }
}

}  // namespace

const char* adTypeLabel(ADType type) {
    int i = static_cast<int>(type);
    // An enum variable can hold a number outside its named values, for example one cast from data,
    // so the index is checked and the result is never null.
    return i >= 0 && i < kADTypeCount ? kADTypeLabels[i] : "";
}

const char* adClassName(ADClass adClass) {
    int i = static_cast<int>(adClass);
    return i >= 0 && i < static_cast<int>(std::size(kADClassNames)) ? kADClassNames[i] : "";
}

BtnList::BtnList(ADType ListName) : name(adTypeLabel(ListName)), m_adType(ListName) {}

bool BtnList::Contains(const std::string& btn_name) const {
    return std::find(buttonNames.begin(), buttonNames.end(), btn_name) != buttonNames.end();
}

// Duplicates are kept. A name added twice is still contained after one Remove().
void BtnList::Add(const std::string& btn_name) { buttonNames.push_back(btn_name); }

void BtnList::Remove(const std::string& btn_name) {
    auto it = std::find(buttonNames.begin(), buttonNames.end(), btn_name);
    if (it != buttonNames.end()) buttonNames.erase(it);
}

ADList::ADList() {
    // list() uses the role number as an index without a check, so there must be one entry per
    // role, in enum order.
    for (int i = 0; i < kADTypeCount; ++i) buttonLists.emplace_back(static_cast<ADType>(i));
}

ADList ADList::parse(const std::string& text, const std::string& label) {
    ADList out;
    // With exceptions turned off by the last argument, malformed text comes back as a discarded
    // value, which the next line tests.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        eng::log::error(label + ": not a JSON object; every button role list is empty");
        return out;
    }
    readSwitch(j, "closeLog", out.closeLog, label);
    readSwitch(j, "printButtonNames", out.printButtonNames, label);
    readSwitch(j, "interfaceLog", out.interfaceLog, label);
    auto lists = j.find("buttonLists");
    if (lists == j.end()) return out;
    if (!lists->is_array()) {
        eng::log::error(label + ": \"buttonLists\" expects a list");
        return out;
    }
    for (std::size_t i = 0; i < lists->size(); ++i) readList((*lists)[i], i, out, label);
    return out;
}

std::shared_ptr<ADList> ADList::load(const std::string& name) {
    std::optional<std::string> text = eng::resources::loadText(name);
    if (!text) {
        eng::log::error("button roles: the asset \"" + name + "\" is missing; no button asks for a role's advert");
        return std::make_shared<ADList>();
    }
    return std::make_shared<ADList>(parse(*text, name));
}
