/*
 * Lists the saved levels a page at a time and turns presses into scene loads. The start and each
 * page step go through showPage(), which drops the rows it made before and clones the model row
 * for the levels of the current page. A press that leaves for play or edit first puts the chosen
 * path in userlevels::launch(), then loads the scene.
 */
#include "frontend/my_levels.h"

#include <algorithm>
#include <functional>

#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/types.h"
#include "panels/panel_tools.h"
#include "state/localization.h"
#include "state/user_levels.h"

ENG_REGISTER_COMPONENT(MyLevels, "MyLevels") {
    t.field("rows", &MyLevels::rows);
    t.field("emptyText", &MyLevels::emptyText);
    t.field("pageText", &MyLevels::pageText);
    t.field("rowsPerPage", &MyLevels::rowsPerPage);
    t.message("buttonHandler", &MyLevels::buttonHandler);
}

namespace {
constexpr float kRowPitchPx = 82.0f;
constexpr float kFirstRowY = 190.0f;
}  // namespace

void MyLevels::start() {
    eng::Time::setTimeScale(1);  // a level can be left while frozen
    showPage();
}

// Rounds up, so 13 levels at 6 per page give (13 + 5) / 6 = 3 pages. An empty list still counts as
// one page, which keeps the clamp range in showPage() valid, and a rowsPerPage of 0 or less counts
// as 1 to avoid a division by zero.
int MyLevels::pageCount() const {
    int n = static_cast<int>(userlevels::list().size());
    int per = rowsPerPage > 0 ? rowsPerPage : 1;
    return n == 0 ? 1 : (n + per - 1) / per;
}

void MyLevels::showPage() {
    for (auto& r : shown_)
        if (eng::GameObject* g = r.get()) {
            g->setActive(false);
            eng::destroy(g);
        }
    shown_.clear();
    const auto levels = userlevels::list();
    if (eng::Text* t = emptyText.get()) t->text = levels.empty() ? Localization::Get("myLevelsEmpty") : "";
    const int per = rowsPerPage > 0 ? rowsPerPage : 1;
    // The page buttons step page_ without a check and rely on this clamp: -1 goes back to 0, and a
    // step past the end stays on the last page.
    page_ = std::clamp(page_, 0, pageCount() - 1);
    if (eng::Text* t = pageText.get())
        t->text = pageCount() > 1 ? std::to_string(page_ + 1) + " / " + std::to_string(pageCount()) : "";
    for (const char* arrow : {"btnPrev", "btnNextPage"})
        if (eng::GameObject* a = panel::findDeep(gameObject(), arrow)) a->setActive(pageCount() > 1);
    eng::GameObject* holder = rows.get();
    eng::Transform* model = holder ? holder->transform().find("levelRow") : nullptr;
    // Without the holder or its model row the texts and arrows are already set; just the rows are
    // left out.
    if (!model) return;
    for (int i = page_ * per; i < static_cast<int>(levels.size()) && i < (page_ + 1) * per; ++i) {
        const userlevels::SavedLevel level = levels[static_cast<std::size_t>(i)];
        eng::GameObject* row = eng::runtime().instantiate(model->gameObject(), &holder->transform());
        row->setName("level_" + level.name);
        // The offset counts from the top of the page, not of the list: the third row of any page
        // sits at 190 - 2 * 82 = 26.
        row->transform().setLocalPosition({0, kFirstRowY - kRowPitchPx * static_cast<float>(i - page_ * per)});
        // The model is kept inactive, so its clone has to be switched on.
        row->setActive(true);
        shown_.emplace_back(row);
        if (eng::GameObject* name = panel::findDeep(row, "name"))
            if (auto* text = name->getComponent<eng::Text>()) text->text = level.name;
        panel::setInnerLabel(row, "btnPlay", "myLevelsPlay");
        panel::setInnerLabel(row, "btnEdit", "myLevelsEdit");
        auto hook = [](eng::GameObject* parent, const char* button, std::function<void()> act) {
            eng::GameObject* b = panel::findDeep(parent, button);
            if (auto* btn = b ? b->getComponent<eng::Button>() : nullptr)
                btn->onClick.push_back([act](eng::GameObject&) {
                    panel::playSfx("click");
                    act();
                });
        };
        // The path is captured by value, because `level` is gone by the time the button is
        // pressed.
        hook(row, "btnPlay", [path = level.path] {
            userlevels::launch().playPath = path;
            eng::runtime().loadScene("UserLevel");
        });
        hook(row, "btnEdit", [path = level.path] {
            userlevels::launch().editPath = path;
            eng::runtime().loadScene("Editor");
        });
    }
}

void MyLevels::buttonHandler(eng::GameObject* button) {
    if (!button) return;
    const std::string& name = button->name();
    panel::playSfx("click");
    if (name == "btnBack") {
        eng::runtime().loadScene("LevelMenu");
    } else if (name == "btnCreate") {
        // An earlier edit press may have left its path here; cleared, so the editor is not handed
        // that level again.
        userlevels::launch().editPath.clear();
        eng::runtime().loadScene("Editor");
    } else if (name == "btnPrev" || name == "btnNextPage") {
        page_ += name == "btnPrev" ? -1 : 1;
        showPage();
    }
}
