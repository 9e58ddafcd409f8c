// Sections: PanelAskSkip; PanelNotEnough; PanelBuyCoin; PanelNoAds.
#include "level/skip_panels.h"

#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/types.h"
#include "level/main_script.h"
#include "level/panel_tools.h"
#include "state/coins.h"
#include "state/game_data.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(PanelAskSkip, "PanelAskSkip") {
    t.field("panel", &PanelAskSkip::panel);
    t.field("panelNotEnough", &PanelAskSkip::panelNotEnough);
    t.field("panelDisplayTip", &PanelAskSkip::panelDisplayTip);
    t.field("panelBuyCoin", &PanelAskSkip::panelBuyCoin);
    t.message("showMe", &PanelAskSkip::showMe);
    t.message("OnClick", &PanelAskSkip::OnClick);
    t.message("OnHideCompleted", &PanelAskSkip::OnHideCompleted);
}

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
constexpr float kAskSkipHiddenY = 460;
constexpr float kNotEnoughHiddenY = 460;
constexpr float kShopHiddenY = 600;
constexpr int kShopPacks = 3;
constexpr const char* kShopCloseTag = "buyClose";
}  // namespace

// ---------------- PanelAskSkip ----------------

void PanelAskSkip::showMe() {
    setLabels();
    answered_ = false;
    GameData& gd = GameData::getInstance();
    if (coins::balance() < panel::kSkipCost) {
        if (auto* notEnough = panel::activate(panelNotEnough.get()))
            if (auto* p = notEnough->getComponent<PanelNotEnough>()) p->showMe();
        gameObject()->setActive(false);
    } else {
        if (panelNotEnough) panelNotEnough->setActive(false);
        panel::slideTo(panel.get(), panel::kShownY, panel::kSlideSec);
    }
    gd.lockGame(true, true);
}

void PanelAskSkip::OnClick(eng::GameObject* g) {
    panel::playSfx("click");
    // One answer per showing: presses during the slide-out do nothing more.
    if (!g || answered_) return;
    auto hide = panel::whileAlive(this, &PanelAskSkip::OnHideCompleted);
    if (g->name() == "btnCancel") {
        answered_ = true;
        panel::slideTo(panel.get(), kAskSkipHiddenY, panel::kSlideSec, hide);
    } else if (g->name() == "btnYes") {
        answered_ = true;
        MainScript* main = GameData::getInstance().main.get();
        // Without a level after this one (the last level) the skip only leaves: nothing is
        // bought, so nothing is charged.
        const bool paid = !(main && main->hasNextLevel()) || coins::spend(panel::kSkipCost);
        panel::slideTo(panel.get(), kAskSkipHiddenY, panel::kSlideSec, hide);
        if (main && paid) main->nextLevel();
    }
}

void PanelAskSkip::OnHideCompleted() {
    gameObject()->setActive(false);
    GameData::getInstance().lockGame(false, true);
}

void PanelAskSkip::setLabels() {
    eng::GameObject* p = panel.get();
    panel::setLabel(p, "skiptitle", "askSkipTitle");
    panel::setLabel(p, "skiptip", "askSkipHit");
    panel::setInnerLabel(p, "btnYes", "btnYes");
    panel::setInnerLabel(p, "btnCancel", "btnCancel");
}

// ---------------- PanelNotEnough ----------------

void PanelNotEnough::showMe() {
    setLabels();
    panel::slideTo(panel.get(), panel::kShownY, panel::kSlideSec);
    GameData::getInstance().lockGame(true, true);
}

void PanelNotEnough::OnClick(eng::GameObject* g) {
    panel::playSfx("click");
    if (!g) return;
    if (g->name() == "btnBuyCoin") {
        panel::slideTo(panel.get(), kNotEnoughHiddenY, panel::kSlideSec,
                       panel::whileAlive(this, &PanelNotEnough::OnHideCompleted2));
        if (auto* shop = panel::activate(panelBuyCoin.get()))
            if (auto* p = shop->getComponent<PanelBuyCoin>()) p->showMe();
    } else if (g->name() == "btnCancel") {
        panel::slideTo(panel.get(), kNotEnoughHiddenY, panel::kSlideSec,
                       panel::whileAlive(this, &PanelNotEnough::OnHideCompleted));
    }
}

void PanelNotEnough::OnHideCompleted() {
    gameObject()->setActive(false);
    GameData::getInstance().lockGame(false, true);
}

// The coin shop took over: play stays frozen until the shop closes.
void PanelNotEnough::OnHideCompleted2() { gameObject()->setActive(false); }

void PanelNotEnough::setLabels() {
    eng::GameObject* p = panel.get();
    panel::setLabel(p, "tiptitle", "notEnoughTitle");
    panel::setLabel(p, "tipcosttip", "notEnoughHit");
    panel::setInnerLabel(p, "btnBuyCoin", "btnBuy");
    panel::setInnerLabel(p, "btnCancel", "btnCancel");
}

// ---------------- PanelBuyCoin ----------------

void PanelBuyCoin::showMe() {
    panel = panel::findDeep(gameObject(), "panel");
    setLabels();
    GameData::getInstance().lockGame(true, true);
    panel::slideTo(panel.get(), panel::kShownY, panel::kSlideSec);
}

void PanelBuyCoin::OnClick2(eng::GameObject* g) {
    panel::playSfx("click");
    if (!g) return;
    if (g->name() == "btnBuyCoin") {
        // The pack is the digit after "row" in the name of the button's row.
        eng::GameObject* row = g->parent();
        const std::string rowName = row ? row->name() : std::string();
        if (rowName.size() > 3 && rowName[3] >= '0' && rowName[3] <= '9') {
            int pack = rowName[3] - '0';
            if (pack < kShopPacks) GameManager::getInstance().buy(pack);
        }
    } else if (g->name() == "btnClose") {
        panel = panel::findDeep(gameObject(), "panel");
        eng::Ref<PanelBuyCoin> self(this);
        panel::slideTo(panel.get(), kShopHiddenY, panel::kSlideSec, [self] {
            if (self) self->OnHideCompleted(kShopCloseTag);
        });
    }
}

void PanelBuyCoin::OnHideCompleted(std::string str) {
    if (str != kShopCloseTag) return;
    gameObject()->setActive(false);
    GameData::getInstance().lockGame(false, true);
}

void PanelBuyCoin::setLabels() {
    eng::GameObject* p = panel.get();
    panel::setLabel(p, "title", "titleShop");
    panel::setInnerLabel(p, "btnClose", "btnClose");
    eng::Runtime& rt = eng::runtime();
    for (int i = 0; i < kShopPacks; ++i) {
        eng::GameObject* row = rt.find("row" + std::to_string(i), true);
        const std::string price = "price" + std::to_string(i + 1);
        panel::setLabel(row, "lbDetail", price + "tip");
        panel::setLabel(row, "lbPrice", price);
    }
    panel::setLabel(rt.find("row3", true), "lbDetail", "freeCoin");
}

// ---------------- PanelNoAds ----------------

void PanelNoAds::onEnable() {
    eng::GameObject* p = panel::findDeep(gameObject(), "panel");
    panel::setLabel(p, "txtNoAds", "adsNotReady");
    panel::setInnerLabel(p, "btnOK", "btnOK");
    GameData::getInstance().lockGame(true, true);
}

// The panel it was opened over releases the freeze.
void PanelNoAds::OnClick() {
    panel::playSfx("click");
    gameObject()->setActive(false);
}
