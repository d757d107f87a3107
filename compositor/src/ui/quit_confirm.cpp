// The modal question in the middle of the screen: quitting, input emulation and input capture.

#include "ui/quit_confirm.hpp"

#include <format>

extern "C" {
#include <wlr/types/wlr_buffer.h>
}

#include "app/text_format.hpp"
#include "config/config_store.hpp"
#include "ui/overlay_host.hpp"

namespace halvoren {
namespace {

// Puts one modal question on an overlay panel and keeps what is needed to draw it again. The show
// calls store the kind, and for the input questions the label and mode, before render turns that
// state into markup, a text image and a centred panel. Nothing here takes the answer; kind() and
// approvalMode() tell the caller what was asked.
struct Question {
    const char* title;
    const char* body;
};

// By kind; the bodies of kinds 2 and 3 are formats.
constexpr Question kQuestions[] = {
    {"Quit Brivel?", "Enter confirms; any other key or click cancels"},
    {"Allow screencast target changes?",
     "This can reveal another window or screen. Enter confirms; any other key or click cancels"},
    {"Allow desktop control?",
     "An X11 application claiming to be '{}' wants to control your pointer and keyboard.\nEnter allows it for this "
     "Brivel session; any other key or click denies it."},
    {"Allow input capture?",
     "A client requesting capture for '{}' wants to send your input to another application.\nThe application label "
     "is supplied by the requester.\n\n{}\n\nPress Ctrl+Alt+Escape to stop capture and restore local control."},
};

// Modes 1 and 2 offer the R key; 0 and any unlisted value fall to the text that allows a single
// session.
const char* approvalText(unsigned mode) {
    switch (mode) {
    case 1:
        return "Enter allows once.\nR remembers approval while the application runs.\nAny other key or click denies it.";
    case 2: return "Enter allows once.\nR remembers approval until you revoke it.\nAny other key or click denies it.";
    default: return "Enter allows this capture session.\nAny other key or click denies it.";
    }
}

} // namespace

QuitConfirm::QuitConfirm(OverlayHost& host, wlr_scene_tree* parent) : host_(host), panel_(parent) {}

QuitConfirm::~QuitConfirm() { hide(); }

void QuitConfirm::show(Kind kind) {
    // The host hears of the prompt before the kind changes and the panel is built, so kind() and
    // shown() still give the earlier state during this call.
    host_.overlayPromptShowing();
    kind_ = kind;
    render();
}

void QuitConfirm::showInputEmulation(std::string_view label) {
    label_ = std::string(label);
    show(Kind::InputEmulation);
}

void QuitConfirm::showInputCapture(std::string_view label, unsigned mode) {
    label_ = std::string(label);
    mode_ = mode;
    show(Kind::InputCapture);
}

void QuitConfirm::relayout() {
    // render would bring up a hidden question, so only a visible one is drawn again.
    if (shown()) render();
}

std::string QuitConfirm::markup() const {
    // The enumerator values are indices into the table, so its rows must stay in the order of
    // Kind.
    const Question& question = kQuestions[static_cast<size_t>(kind_)];
    std::string body = question.body;
    if (kind_ == Kind::InputEmulation) body = std::vformat(body, std::make_format_args(label_));
    if (kind_ == Kind::InputCapture) {
        // make_format_args keeps references, so the approval text needs a named string that
        // outlives the vformat call.
        const std::string approval = approvalText(mode_);
        body = std::vformat(body, std::make_format_args(label_, approval));
    }
    const auto& colors = config().colors;
    const std::string accent = rgbaHex(kind_ == Kind::Quit ? colors.error : colors.warning);
    // The body is escaped after the label is filled in, so the label goes through escapeMarkup
    // too.
    return formatText("<span size='14pt' weight='bold' foreground='{}'>{}</span>{}<span foreground='{}'>{}</span>",
                      accent, question.title, kind_ == Kind::InputCapture ? "\n\n" : "\n", rgbaHex(colors.text_primary),
                      escapeMarkup(body));
}

void QuitConfirm::render() {
    // The old panel goes first, so shown() is false if rendering or building fails below.
    panel_.clear();
    const OverlayTarget target = overlayTarget(host_);
    TextBufferResult text = renderTextBuffer({.markup = markup(),
                                              .font = "monospace 11",
                                              .width = overlayTextWidth(target),
                                              .padding = 22,
                                              .scale = target.scale});
    if (!text.buffer) return;
    const auto& colors = config().colors;
    if (!panel_.build(text.width, text.height, 2, kind_ == Kind::Quit ? colors.error : colors.warning)) {
        wlr_buffer_drop(text.buffer);
        return;
    }
    panel_.addText(text, 0, 0);
    // Centred in layout coordinates: a 600 x 200 panel on a 1920 x 1080 output at (0, 0) lands at
    // (660, 440).
    if (target.hasOutput)
        panel_.place(target.box.x + (target.box.width - text.width) / 2,
                     target.box.y + (target.box.height - text.height) / 2);
    else
        panel_.place(24, 24);
}

} // namespace halvoren
