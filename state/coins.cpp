/*
 * Changes the balance held in GameData and keeps the stored value and the label in step with it.
 * Both spend and credit check the amount first, then hand the new balance to store.
 */
#include "state/coins.h"

#include <limits>
#include <string>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "state/game_data.h"
#include "state/stored_keys.h"

namespace coins {

namespace {
void store(int newBalance) {
    GameData::getInstance().coin = newBalance;
    // What a purchase stores reaches the disk together or not at all.
    eng::SettingsBatch purchase(eng::prefs());
    eng::prefs().setInt(keys::kCoin, newBalance);
    showBalance();
}
}  // namespace

int balance() { return GameData::getInstance().coin; }

bool spend(int amount) {
    // Subtracting a negative amount would raise the balance.
    if (amount < 0) return false;
    const int now = balance();
    if (now < amount) {
        eng::log::info("coins: " + std::to_string(amount) + " asked for with a balance of " + std::to_string(now) +
                       "; nothing is taken");
        return false;
    }
    store(now - amount);
    return true;
}

void credit(int amount) {
    if (amount < 0) return;
    // Added in a wider type so the sum cannot overflow: 2147483000 + 1000 gives 2147484000, which
    // is then held at 2147483647.
    const long long sum = static_cast<long long>(balance()) + amount;
    const long long most = std::numeric_limits<int>::max();
    store(static_cast<int>(sum > most ? most : sum));
}

void showBalance() {
    if (eng::GameObject* label = eng::find("txtCoin"))
        if (auto* text = label->getComponent<eng::Text>()) text->text = std::to_string(balance());
}

}  // namespace coins
