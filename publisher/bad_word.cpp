/*
 * Checks texts against a word list held by one persistent component. Each check first runs
 * CreateBadWordTestManager(), which makes the component, loads the text and splits it into words,
 * skipping whatever is already done. The static functions reach this state through instance_,
 * which awake() sets and onDestroy() clears.
 */
#include "publisher/bad_word.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "publisher/zr_kuozhan.h"

ENG_REGISTER_COMPONENT(BadWordTest, "BadWordTest") {
    t.field("badWordText", &BadWordTest::badWordText);
    t.field("BadWordList", &BadWordTest::BadWordList);
}

void BadWordTest::Reset() {
    gameObject()->setName(kObjectName);
    ZR_KuoZhan::Zero(transform());
    eng::log::info("敏感词检测器已就绪");
}

void BadWordTest::awake() {
    // The first component keeps the role, so its loaded list survives when a later scene brings
    // another one, whose object is removed.
    if (instance_ && instance_.get() != this) {
        eng::destroy(gameObject());
        return;
    }
    instance_ = this;
    eng::runtime().dontDestroyOnLoad(gameObject());
}

void BadWordTest::onDestroy() {
    // A duplicate being destroyed must not clear the reference to the instance that is still in
    // use.
    if (instance_.get() == this) instance_.reset();
}

void BadWordTest::CreateBadWordTestManager() {
    // The order matters: loading needs instance_, and building needs the loaded text. Without an
    // instance the later steps return quietly.
    CreateBadWordTestInstance();
    LoadBadWordText();
    BuildBadWordList();
}

void BadWordTest::CreateBadWordTestInstance() {
    if (instance_) {
        eng::log::info("敏感词检测器已创建");
        return;
    }
    eng::log::info("敏感词检测器不存在，创建敏感词检测器");
    eng::GameObject* g = eng::runtime().createObject(kObjectName);
    g->addComponent<BadWordTest>()->Reset();
}

void BadWordTest::LoadBadWordText() {
    BadWordTest* self = instance_.get();
    if (!self) return;
    // Text already set through the registered field counts as loaded and is kept. The flag covers
    // a resource that loaded but was empty, which would otherwise be read again at every check.
    if (self->badWordTextLoaded || !self->badWordText.empty()) {
        eng::log::info("已加载屏蔽词文件");
        return;
    }
    eng::log::info("没有加载屏蔽词文件");
    auto text = eng::resources::loadText(kResource);
    if (!text) {
        eng::log::error(std::string("BadWordTest: the word list \"") + kResource + "\" is missing; no word is filtered");
        // The flag stays false here, so the next check tries the resource again and logs the error
        // again.
        return;
    }
    self->badWordText = *text;
    self->badWordTextLoaded = true;
    eng::log::info("屏蔽词文件加载成功");
}

std::vector<std::string> BadWordTest::splitWords(const std::string& text) {
    static const std::string kIdeographicComma = "\xE3\x80\x81";  // 、
    std::vector<std::string> words;
    std::string piece;
    for (std::size_t i = 0; i < text.size();) {
        // The ideographic comma takes three bytes in UTF-8, so it is compared and skipped as a
        // unit. Going byte by byte is otherwise harmless, because the bytes of a multi-byte
        // character never equal an ASCII comma or line feed.
        if (text.compare(i, kIdeographicComma.size(), kIdeographicComma) == 0) {
            words.push_back(piece);
            piece.clear();
            i += kIdeographicComma.size();
        } else if (text[i] == ',' || text[i] == '\n') {
            words.push_back(piece);
            piece.clear();
            ++i;
        } else {
            piece += text[i++];
        }
    }
    // The last piece has no separator after it and is added here. "a,b" gives two words, "a,b,"
    // gives three with the last one empty, and an empty text gives a single empty word.
    words.push_back(piece);
    return words;
}

void BadWordTest::BuildBadWordList() {
    BadWordTest* self = instance_.get();
    if (!self) return;
    if (!self->BadWordList.empty()) {
        eng::log::info("已加载屏蔽词列表");
        return;
    }
    eng::log::info("没有加载屏蔽词列表");
    if (!self->badWordTextLoaded && self->badWordText.empty()) return;  // nothing to build from (logged)
    self->BadWordList = splitWords(self->badWordText);
    eng::log::info("屏蔽词列表加载成功");
    if (std::find(self->BadWordList.begin(), self->BadWordList.end(), std::string()) != self->BadWordList.end())
        eng::log::warn(std::string("BadWordTest: the word list \"") + kResource +
                       "\" has an empty word (two separators in a row, or a line feed at its end); every text "
                       "counts as holding a bad word");
}

// A word matches anywhere in the text and byte for byte: the listed word "ab" is found in "cabd"
// but not in "CABD". If no list could be loaded, the answer is false.
bool BadWordTest::HaveBadWord(const std::string& str) {
    CreateBadWordTestManager();
    BadWordTest* self = instance_.get();
    if (!self) return false;
    for (const std::string& word : self->BadWordList)
        if (str.find(word) != std::string::npos) return true;
    return false;
}

// Here the whole text must equal a listed word, so with "ab" in the list "cabd" is not a match.
bool BadWordTest::IsBadWord(const std::string& str) {
    CreateBadWordTestManager();
    BadWordTest* self = instance_.get();
    if (!self) return false;
    for (const std::string& word : self->BadWordList)
        if (str == word) return true;
    return false;
}
