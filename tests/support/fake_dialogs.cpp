/*
 * Stands in for the real dialogs: every request is recorded and answered at once from queues the
 * test filled beforehand. Each entry point works in the same order: raise a planned failure,
 * record the dialog, then take the next answer. Message, file and colour dialogs have separate
 * queues, so answers keep their order only within one sort. The scoped class at the end swaps this
 * backend in and hands the earlier one back.
 */
#include "support/fake_dialogs.h"

#include <stdexcept>

#include "errors/ui/friendly_dialogs.h"

namespace lumivane::testing {

namespace {

// The switch has no default, so a compiler can warn when a new enumerator is left out. The throw
// catches values outside the enumeration.
DialogKind kind_of(MessageDialog kind) {
    switch (kind) {
        case MessageDialog::ShowError:
            return DialogKind::ShowError;
        case MessageDialog::ShowWarning:
            return DialogKind::ShowWarning;
        case MessageDialog::ShowInformation:
            return DialogKind::ShowInformation;
        case MessageDialog::AskYesNo:
            return DialogKind::AskYesNo;
        case MessageDialog::AskOkCancel:
            return DialogKind::AskOkCancel;
        case MessageDialog::AskRetryCancel:
            return DialogKind::AskRetryCancel;
        case MessageDialog::AskQuestion:
            return DialogKind::AskQuestion;
    }
    throw std::invalid_argument("unknown message dialog");
}

RecordedDialog record(DialogKind kind, QWidget* parent, const std::string& title) {
    RecordedDialog dialog;
    dialog.kind = kind;
    dialog.parent = parent;
    dialog.title = title;
    return dialog;
}

// Builds on the title overload, which keeps `title` and `request.title` equal.
RecordedDialog record(DialogKind kind, QWidget* parent, const FileDialogRequest& request) {
    RecordedDialog dialog = record(kind, parent, request.title);
    dialog.request = request;
    return dialog;
}

// These kinds only inform, so without a script they count as accepted, while questions count as
// declined.
bool is_show_dialog(MessageDialog kind) {
    return kind == MessageDialog::ShowError || kind == MessageDialog::ShowWarning ||
           kind == MessageDialog::ShowInformation;
}

}  // namespace

// The reference points into the list of shown dialogs, so the next dialog or clear() can
// invalidate it. Copy what must last longer.
const RecordedDialog& FakeDialogBackend::last() const {
    if (shown_.empty()) {
        throw std::logic_error("no dialog was shown");
    }
    return shown_.back();
}

std::size_t FakeDialogBackend::count(DialogKind kind) const {
    std::size_t n = 0;
    for (const auto& dialog : shown_) {
        n += dialog.kind == kind ? 1 : 0;
    }
    return n;
}

void FakeDialogBackend::fail_if_told() {
    if (failure_) {
        // The stored failure is emptied before the throw, so it hits one dialog only and the next
        // one opens normally.
        auto failure = std::exchange(failure_, nullptr);
        std::rethrow_exception(failure);
    }
}

// An empty result means cancelled, whether scripted or not, but a scripted cancel also uses up its
// place in the queue.
std::vector<std::filesystem::path> FakeDialogBackend::next_files() {
    if (file_answers_.empty()) {
        return {};
    }
    auto paths = std::move(file_answers_.front());
    file_answers_.pop_front();
    return paths;
}

std::optional<std::filesystem::path> FakeDialogBackend::next_file() {
    auto paths = next_files();
    if (paths.empty()) {
        return std::nullopt;
    }
    // Only the first path counts here; further paths scripted in the same answer are dropped.
    return paths.front();
}

DialogAnswer FakeDialogBackend::message(MessageDialog kind, QWidget* parent, const std::string& title,
                                        const std::string& message) {
    // Runs before anything is recorded, so a failing dialog is missing from the list and leaves
    // the scripted answers untouched.
    fail_if_told();
    shown_.push_back(record(kind_of(kind), parent, title));
    shown_.back().message = message;
    // Show dialogs draw from this queue as well. After answer_next(true) and answer_next(false),
    // an information box followed by a question takes true for the box and false for the question.
    if (message_answers_.empty()) {
        return is_show_dialog(kind);
    }
    const bool answer = message_answers_.front();
    message_answers_.pop_front();
    return answer;
}

std::optional<std::filesystem::path> FakeDialogBackend::open_file(QWidget* parent,
                                                                  const FileDialogRequest& request) {
    fail_if_told();
    shown_.push_back(record(DialogKind::OpenFile, parent, request));
    // Open, save and folder dialogs share one queue, so a test has to script them in the order the
    // program opens them.
    return next_file();
}

std::vector<std::filesystem::path> FakeDialogBackend::open_files(QWidget* parent,
                                                                 const FileDialogRequest& request) {
    fail_if_told();
    shown_.push_back(record(DialogKind::OpenFiles, parent, request));
    return next_files();
}

std::optional<std::filesystem::path> FakeDialogBackend::save_as(QWidget* parent,
                                                                const FileDialogRequest& request) {
    fail_if_told();
    shown_.push_back(record(DialogKind::SaveAs, parent, request));
    return next_file();
}

std::optional<std::filesystem::path> FakeDialogBackend::choose_folder(QWidget* parent,
                                                                      const FileDialogRequest& request) {
    fail_if_told();
    shown_.push_back(record(DialogKind::ChooseFolder, parent, request));
    return next_file();
}

std::optional<QColor> FakeDialogBackend::choose_colour(QWidget* parent, const std::string& title,
                                                       QColor initial) {
    fail_if_told();
    shown_.push_back(record(DialogKind::ChooseColour, parent, title));
    shown_.back().initial_colour = initial;
    // An empty queue and a scripted nullopt both come back as cancelled.
    if (colour_answers_.empty()) {
        return std::nullopt;
    }
    const auto colour = colour_answers_.front();
    colour_answers_.pop_front();
    return colour;
}

ScopedFakeDialogs::ScopedFakeDialogs() {
    auto fake = std::make_unique<FakeDialogBackend>();
    // The raw pointer is taken before the move, because ownership then passes to the dialog layer.
    fake_ = fake.get();
    previous_ = set_dialog_backend(std::move(fake));
    _install_dialog_translation_hooks(friendly_message_filter());
}

ScopedFakeDialogs::~ScopedFakeDialogs() {
    // Takes the fake out of use, so references obtained through this object must not be used
    // afterwards.
    set_dialog_backend(std::move(previous_));
}

}  // namespace lumivane::testing
