// Labels drawn ahead: the record of a scene's first labels (read, checked and written) and
// the worker that draws them.
#include "engine/labels_ahead.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/sprite_rasters.h"

namespace eng {

namespace {

// Limits on what a record may hold: a file or a label beyond them is refused, so a damaged record
// cannot ask for huge work.
constexpr std::size_t kMaxRecordBytes = 256 * 1024;
constexpr std::size_t kMaxTextBytes = 4096;
constexpr int kMaxWrapPixels = 1000000;

nlohmann::json colourJson(Color c) {
    // Clamps, scales and rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128, and 1.7
    // becomes 255. colourOf reads 128 back as 128 / 255, about 0.502.
    auto b = [](float v) { return static_cast<int>(clamp01(v) * 255 + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

std::optional<Color> colourOf(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 4) return std::nullopt;
    float v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number_integer() || j[i].get<int>() < 0 || j[i].get<int>() > 255) return std::nullopt;
        v[i] = static_cast<float>(j[i].get<int>()) / 255.0f;
    }
    return Color{v[0], v[1], v[2], v[3]};
}

// The value is range-checked as a long long before it is narrowed; 4294967297 cast to int first
// could pass as 1.
std::optional<int> intIn(const nlohmann::json& j, const char* key, int lo, int hi) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    const auto v = it->get<long long>();
    if (v < lo || v > hi) return std::nullopt;
    return static_cast<int>(v);
}

// All eight fields are required, and one that is missing, of the wrong type or out of range
// refuses the label. Nothing is replaced by a default.
std::optional<LabelRequest> labelOf(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    auto text = j.find("text"), bold = j.find("bold"), fill = j.find("fill"), outline = j.find("outlineColour");
    if (text == j.end() || !text->is_string() || bold == j.end() || !bold->is_boolean() || fill == j.end() ||
        outline == j.end())
        return std::nullopt;
    LabelRequest r;
    r.text = text->get<std::string>();
    if (r.text.empty() || r.text.size() > kMaxTextBytes) return std::nullopt;
    r.bold = bold->get<bool>();
    auto size = intIn(j, "size", 1, TextRenderer::kMaxPixelSize);
    auto wrap = intIn(j, "wrap", 0, kMaxWrapPixels);
    auto align = intIn(j, "align", 0, 2);
    auto outlinePixels = intIn(j, "outline", 0, TextRenderer::kMaxOutlinePixels);
    auto fillColour = colourOf(*fill), outlineColour = colourOf(*outline);
    if (!size || !wrap || !align || !outlinePixels || !fillColour || !outlineColour) return std::nullopt;
    r.pixelSize = *size;
    r.wrapPixels = *wrap;
    // The cast relies on the 0 to 2 range checked above.
    r.align = static_cast<LineAlign>(*align);
    r.outlinePixels = *outlinePixels;
    r.fill = *fillColour;
    r.outline = *outlineColour;
    return r;
}

std::atomic<unsigned> gTemporaryCount{0};

}  // namespace

// The scene name is hashed to 16 hex digits, so characters that a file name cannot hold do no
// harm. The name takes 28 characters and its terminator, within the 40 of the buffer.
std::string labelRecordPath(const std::string& folder, const std::string& scene) {
    char name[40];
    std::snprintf(name, sizeof name, "labels-%016llx.json",
                  static_cast<unsigned long long>(contentHash(scene.data(), scene.size())));
    return files::join(folder, name);
}

std::vector<LabelRequest> readLabelRecord(const std::string& path) {
    files::ReadResult file = files::read(path, kMaxRecordBytes);
    if (file.problem == files::Problem::Missing) return {};  // not recorded yet
    auto refuse = [&](const std::string& why) {
        log::warn("labels ahead: " + path + " " + why + "; the first frame draws its labels itself");
        return std::vector<LabelRequest>{};
    };
    if (!file.ok()) return refuse(file.error());
    // The last argument turns parse exceptions off: bad JSON gives a discarded value, which is not
    // an object and is refused below.
    nlohmann::json doc = nlohmann::json::parse(file.bytes, nullptr, false);
    auto labels = doc.is_object() ? doc.find("labels") : doc.end();
    if (doc.is_discarded() || !doc.is_object() || labels == doc.end() || !labels->is_array())
        return refuse("is not a record of labels");
    std::vector<LabelRequest> out;
    for (const auto& j : *labels) {
        // Labels beyond the limit are ignored, while a malformed one before it refuses the whole
        // record: if the third is bad, the two already read are dropped too.
        if (out.size() == LabelsAhead::kMaxLabels) break;
        auto r = labelOf(j);
        if (!r) return refuse("holds a label that is not one (label " + std::to_string(out.size() + 1) + ")");
        out.push_back(std::move(*r));
    }
    return out;
}

bool writeLabelRecord(const std::string& path, const std::vector<LabelRequest>& labels) {
    nlohmann::json list = nlohmann::json::array();
    for (const LabelRequest& label : labels) {
        if (list.size() == LabelsAhead::kMaxLabels) break;
        // Bounded as drawRecorded does before drawing, so the record holds the request in its
        // limited form.
        const LabelRequest r = TextRenderer::bounded(label);
        list.push_back({{"text", r.text},
                        {"size", r.pixelSize},
                        {"bold", r.bold},
                        {"wrap", r.wrapPixels},
                        {"align", static_cast<int>(r.align)},
                        {"outline", r.outlinePixels},
                        {"fill", colourJson(r.fill)},
                        {"outlineColour", colourJson(r.outline)}});
    }
    const std::string text = nlohmann::json{{"labels", list}}.dump() + "\n";
    // The counter value and the running number keep two writes from sharing a temporary file. It
    // lies beside the target, so the rename stays within one folder.
    const std::string temporary = path + ".tmp-" + std::to_string(SDL_GetPerformanceCounter()) + "-" +
                                  std::to_string(gTemporaryCount++);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here first;
    // the old record is replaced only after a clean close.
    if (f && std::fclose(f) != 0) ok = false;
    std::error_code ec;
    if (ok) std::filesystem::rename(temporary, path, ec);
    if (!ok || ec) {
        log::warn("labels ahead: cannot write " + path + (ec ? " (" + ec.message() + ")" : std::string()));
        // This reuses ec, so the message above has to be built first.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

LabelsAhead::LabelsAhead(FontChoice font, std::string recordPath)
    : font_(std::move(font)), recordPath_(std::move(recordPath)), job_([this] { drawRecorded(); }) {}

void LabelsAhead::drawRecorded() {
    if (!recordPath_.empty()) recorded_ = readLabelRecord(recordPath_);
    // Made even when the record names nothing, because takeRasteriser hands it to the text
    // renderer in any case.
    rasteriser_ = std::make_unique<LabelRasteriser>(font_);
    for (const LabelRequest& r : recorded_) {
        const LabelRequest bounded = TextRenderer::bounded(r);
        auto key = TextRenderer::keyOf(bounded);
        // A label recorded twice is drawn once, since equal requests share a key.
        if (!drawn_.count(key)) drawn_.emplace(std::move(key), rasteriser_->draw(bounded));
    }
}

std::unique_ptr<LabelRasteriser> LabelsAhead::takeRasteriser() {
    job_.wait();
    // Moves the rasteriser out, so a second call returns null.
    return std::move(rasteriser_);
}

LabelPixels LabelsAhead::take(const TextRenderer::Key& key) {
    // The worker fills drawn_ without a lock; waiting for the job is what makes reading it here
    // valid.
    job_.wait();
    auto it = drawn_.find(key);
    if (it == drawn_.end()) return {};
    LabelPixels out = std::move(it->second);
    // Removed once handed over, so a second request for the key gets an empty result. Labels that
    // are not asked for are freed with this object.
    drawn_.erase(it);
    return out;
}

}  // namespace eng
