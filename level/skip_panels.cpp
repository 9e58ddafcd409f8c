// Sections: PanelAskSkip; PanelNotEnough; PanelBuyCoin; PanelNoAds. PanelAskSkip is
// registered with PanelAskTip in level/question_panel.cpp (they share fields and messages).
#include "level/skip_panels.h"

#include "engine/runtime.h"
#include "engine/types.h"
#include "level/main_script.h"
#include "panels/panel_tools.h"
#include "publisher/zr_ad_manager.h"
#include "state/coins.h"
#include "state/game_data.h"
#include "state/game_manager.h"
#include "state/levels.h"
#include "state/prices.h"

ENG_REGISTER_COMPONENT(PanelNotEnough, "PanelNotEnough") {
    t.field("panel", &PanelNotEnough::panel);
    t.field("panelBuyCoin", &PanelNotEnough::panelBuyCoin);
    t.message("showMe", &PanelNotEnough::showMe);
    t.message("OnClick", &PanelNotEnough::OnClick);
    t.message("OnHideCompleted", &PanelNotEnough::OnHideCompleted);
    t.message("OnHideCompleted2", &PanelNotEnough::OnHideCompleted2);
}

ENG_REGISTER_COMPONENT(PanelBuyCoin, "PanelBuyCoin") {
    t.field("panelBuyAlert", &PanelBuyCoin::panelBuyAlert);
    t.message("showMe", &PanelBuyCoin::showMe);
    t.message("OnClick2", &PanelBuyCoin::OnClick2);
    t.message("OnHideCompleted", &PanelBuyCoin::OnHideCompleted);
}

ENG_REGISTER_COMPONENT(PanelNoAds, "PanelNoAds") { t.message("OnClick", &PanelNoAds::OnClick); }

namespace {
constexpr float kNotEnoughHiddenY = 460;
constexpr float kShopHiddenY = 600;
constexpr const char* kShopCloseTag = "buyClose";
}  // namespace

// ---------------- PanelAskSkip ----------------

int PanelAskSkip::price() const { return prices::kSkip; }

std::vector<ModalPanel::Label> PanelAskSkip::labels() const {
    return {{"skiptitle", "askSkipTitle"}, {"skiptip", "askSkipHit"}, {"btnYes", "btnYes"}, {"btnCancel", "btnCancel"}};
}

void PanelAskSkip::confirmed() {
    MainScript* main = GameData::getInstance().main.get();
    // Without a level after this one (the last level) the skip only leaves: nothing is
    // bought, so nothing is charged.
    const bool paid = !(main && main->hasNextLevel()) || coins::spend(prices::kSkip);
    if (!main || !paid) return;
    // A skip bought is a level passed: the next level stays open in level select and for Continue.
    if (main->hasNextLevel()) levels::openLevel(GameData::getInstance().cLevel + 1);
    main->nextLevel();
}

// ---------------- PanelNotEnough ----------------

void PanelNotEnough::showMe() { open(); }

void PanelNotEnough::OnClick(eng::GameObject* g) {
    if (!takeAnswer(g, {"btnBuyCoin", "btnCancel"})) return;
    if (g->name() == "btnBuyCoin") {
        slideOut(kNotEnoughHiddenY, panel::kSlideSec, panel::whileAlive(this, &PanelNotEnough::OnHideCompleted2));
        passTo<PanelBuyCoin>(panelBuyCoin.get());
    } else {
        slideOut(kNotEnoughHiddenY, panel::kSlideSec, panel::whileAlive(this, &PanelNotEnough::OnHideCompleted));
    }
}

void PanelNotEnough::OnHideCompleted() { closeAfterSlide(); }

// The coin shop took over: play stays frozen until the shop closes.
void PanelNotEnough::OnHideCompleted2() { gameObject()->setActive(false); }

std::vector<ModalPanel::Label> PanelNotEnough::labels() const {
    return {{"tiptitle", "notEnoughTitle"}, {"tipcosttip", "notEnoughHit"}, {"btnBuyCoin", "btnBuy"}, {"btnCancel", "btnCancel"}};
}

// ---------------- PanelBuyCoin ----------------

void PanelBuyCoin::showMe() { open(); }

void PanelBuyCoin::OnClick2(eng::GameObject* g) {
    panel::playSfx("click");
    if (!g) return;
    if (g->name() == "btnBuyCoin") {
        // The pack is the digit after "row" in the name of the button's row.
        eng::GameObject* row = g->parent();
        const std::string rowName = row ? row->name() : std::string();
        if (rowName.size() > 3 && rowName[3] >= '0' && rowName[3] <= '9') {
            int pack = rowName[3] - '0';
            if (pack < prices::kShopPacks) GameManager::getInstance().buy(pack);
        }
    } else if (g->name() == "btnWatchVideo") {
        watchVideoForCoins();
    } else if (g->name() == "btnClose") {
        eng::Ref<PanelBuyCoin> self(this);
        slideOut(kShopHiddenY, panel::kSlideSec, [self] {
            if (self) self->OnHideCompleted(kShopCloseTag);
        });
    }
}

void PanelBuyCoin::OnHideCompleted(std::string str) {
    if (str == kShopCloseTag) closeAfterSlide();
}

void PanelBuyCoin::watchVideoForCoins() {
    const bool asked = ZRADManager::ShowVideo([] { GameManager::getInstance().purchansedCallback(prices::packId(prices::kVideoPack)); });
    if (!asked) showNoVideo();
}

// In a level the overlay's notice; in the main menu the one beside the shop.
void PanelBuyCoin::showNoVideo() {
    if (MainScript* main = GameData::getInstance().main.get()) main->showNoAds();
    else if (eng::GameObject* notice = eng::runtime().find("PanelNoAds", true)) notice->setActive(true);
}

std::vector<ModalPanel::Label> PanelBuyCoin::labels() const { return {{"title", "titleShop"}, {"btnClose", "btnClose"}}; }

// The pack rows are found by name anywhere in the scene.
void PanelBuyCoin::writeLabels() {
    ModalPanel::writeLabels();
    eng::Runtime& rt = eng::runtime();
    for (int i = 0; i < prices::kShopPacks; ++i) {
        eng::GameObject* row = rt.find("row" + std::to_string(i), true);
        const std::string price = "price" + std::to_string(i + 1);
        panel::setLabel(row, "lbDetail", price + "tip");
        panel::setLabel(row, "lbPrice", price);
    }
    eng::GameObject* videoRow = rt.find("row3", true);
    panel::setLabel(videoRow, "lbDetail", "freeCoin");
    panel::setInnerLabel(videoRow, "btnWatchVideo", "btnWatch");
}

// ---------------- PanelNoAds ----------------

void PanelNoAds::onEnable() {
    frozeItself_ = !GameData::getInstance().isLock();
    beginShowing();
    writeLabels();
    freeze();
}

std::vector<ModalPanel::Label> PanelNoAds::labels() const { return {{"txtNoAds", "adsNotReady"}, {"btnOK", "btnOK"}}; }

// The panel it was opened over releases the freeze; opened over nothing, the notice does.
void PanelNoAds::OnClick() {
    panel::playSfx("click");
    gameObject()->setActive(false);
    if (frozeItself_) release();
}
