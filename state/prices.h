#pragma once
// What the player pays, in coins, and what the coin packs and the rewarded video give.
#include <iterator>
#include <string>

namespace prices {

inline constexpr int kTip = 20;   // the hint of a level
inline constexpr int kSkip = 60;  // skipping a level

// The coin packs by number: the shop's rows 0 to 2 sell packs 0 to 2; pack 3 is what the
// shop's free-coin video gives.
inline constexpr int kPackCoins[] = {120, 300, 500, 20};
inline constexpr int kShopPacks = 3;
inline constexpr int kVideoPack = 3;
// The rewarded video of the game services.
inline constexpr int kVideoRewardCoins = 1000;

// The name a pack is bought under ("pack0"...).
inline std::string packId(int pack) { return "pack" + std::to_string(pack); }
// The coins of the pack named `id`; 0 for a name that is no pack.
inline int coinsOfPack(const std::string& id) {
    for (int pack = 0; pack < static_cast<int>(std::size(kPackCoins)); ++pack)
        if (id == packId(pack)) return kPackCoins[pack];
    return 0;
}

}  // namespace prices
