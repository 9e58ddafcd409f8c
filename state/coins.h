#pragma once
// The player's coins: the one place that spends and credits them. Every change is stored
// under "coin" at once and shown on the coin label (the scene object "txtCoin").
//
//     if (coins::spend(prices::kTip)) { ...the hint is bought... }
//     coins::credit(500);  // a coin pack
namespace coins {

// The balance now (GameData::coin).
int balance();
// Takes `amount` when the balance holds it and returns true; otherwise changes nothing and
// returns false. A balance never goes below zero.
bool spend(int amount);
// Adds `amount` (zero or more), held at the largest balance an int can store.
void credit(int amount);
// Writes the balance on the coin label, when the scene has one.
void showBalance();

}  // namespace coins
