#pragma once
// Labels drawn ahead: the labels a scene's first frame drew at the last start are named in
// a small record beside the drawn sprites; at the next start a worker draws them while the
// window and renderer open, and the first frame takes them instead of drawing them itself.
// A record that is missing, damaged (logged) or out of date costs only the labels it names:
// a label drawn ahead that the frame does not ask for is freed, and one it asks for that
// was not drawn ahead is drawn then. Builds without threads draw them at once, in sequence.
//
//   auto ahead = std::make_unique<LabelsAhead>(font, labelRecordPath(folder, "ZR_Home"));
//   ... open the window and renderer ...
//   TextRenderer text(renderer, std::move(ahead));  // its first label waits for the worker
//   ... after the first frame:
//   writeLabelRecord(path, text.firstFrameLabels());
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/text_render.h"
#include "engine/workers.h"

namespace eng {

// The record of `scene`'s first labels in `folder`.
std::string labelRecordPath(const std::string& folder, const std::string& scene);
// The labels a record names; none when there is no record, or it is damaged (logged).
std::vector<LabelRequest> readLabelRecord(const std::string& path);
// Writes the record whole (a temporary file, then a rename); false (logged) when it cannot.
bool writeLabelRecord(const std::string& path, const std::vector<LabelRequest>& labels);

class LabelsAhead {
public:
    // At most this many labels are drawn ahead, and recorded.
    static constexpr std::size_t kMaxLabels = 64;

    // Starts the worker: it reads the record at `recordPath` and draws what it names.
    LabelsAhead(FontChoice font, std::string recordPath);
    ~LabelsAhead() = default;  // the job (the last member) is waited for first
    LabelsAhead(const LabelsAhead&) = delete;
    LabelsAhead& operator=(const LabelsAhead&) = delete;

    const FontChoice& font() const { return font_; }
    // What the record named (waits for the worker).
    const std::vector<LabelRequest>& recorded() {
        job_.wait();
        return recorded_;
    }
    // Waits for the worker and hands over the rasteriser it drew with.
    std::unique_ptr<LabelRasteriser> takeRasteriser();
    // The label drawn ahead for `key`, once (after takeRasteriser); empty when it was not.
    LabelPixels take(const TextRenderer::Key& key);

private:
    void drawRecorded();

    FontChoice font_;
    std::string recordPath_;
    std::vector<LabelRequest> recorded_;
    std::unique_ptr<LabelRasteriser> rasteriser_;
    std::map<TextRenderer::Key, LabelPixels> drawn_;
    BackgroundJob job_;  // last: starts once everything above exists
};

}  // namespace eng
