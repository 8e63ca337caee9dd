#pragma once
// A scripted dialog backend for the GUI tests: it records every dialog the program asks for (after
// the translation layer, so exactly as a user would see it) and answers as the test told it.

#include <QColor>
#include <deque>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "i18n/ui/dialog_service.h"

namespace lumivane::testing {

enum class DialogKind {
    ShowError,
    ShowWarning,
    ShowInformation,
    AskYesNo,
    AskOkCancel,
    AskRetryCancel,
    AskQuestion,
    OpenFile,
    OpenFiles,
    SaveAs,
    ChooseFolder,
    ChooseColour,
};

// One dialog as it was shown.
struct RecordedDialog {
    DialogKind kind = DialogKind::ShowError;
    QWidget* parent = nullptr;
    std::string title;
    std::string message;        // message dialogs only
    FileDialogRequest request;  // file dialogs only (its title equals `title`)
    QColor initial_colour;      // colour dialog only
};

class FakeDialogBackend : public DialogBackend {
  public:
    // ---- the script: each answer is used by the next dialog of its sort, in order ----
    // Message dialogs: yes / OK / retry (true) or no / cancel (false). Unscripted questions answer
    // false; unscripted show dialogs answer true.
    void answer_next(bool answer) { message_answers_.push_back(answer); }
    // File dialogs (open, save as, folder): the chosen paths; empty = cancelled. Unscripted: cancelled.
    void choose_next(std::vector<std::filesystem::path> paths) { file_answers_.push_back(std::move(paths)); }
    void choose_next(const std::filesystem::path& path) { file_answers_.push_back({path}); }
    void cancel_next() { file_answers_.push_back({}); }
    // Colour dialog: the chosen colour, nullopt = cancelled. Unscripted: cancelled.
    void choose_colour_next(std::optional<QColor> colour) { colour_answers_.push_back(colour); }
    // The next dialog of any sort fails with this exception instead of opening.
    void fail_next(std::exception_ptr failure) { failure_ = std::move(failure); }

    // ---- what was shown ----
    const std::vector<RecordedDialog>& shown() const { return shown_; }
    const RecordedDialog& last() const;
    std::size_t count(DialogKind kind) const;
    void clear() { shown_.clear(); }

    // ---- DialogBackend ----
    DialogAnswer message(MessageDialog kind, QWidget* parent, const std::string& title,
                         const std::string& message) override;
    std::optional<std::filesystem::path> open_file(QWidget* parent,
                                                   const FileDialogRequest& request) override;
    std::vector<std::filesystem::path> open_files(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<std::filesystem::path> save_as(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<std::filesystem::path> choose_folder(QWidget* parent,
                                                       const FileDialogRequest& request) override;
    std::optional<QColor> choose_colour(QWidget* parent, const std::string& title, QColor initial) override;

  private:
    void fail_if_told();
    std::vector<std::filesystem::path> next_files();
    std::optional<std::filesystem::path> next_file();

    std::deque<bool> message_answers_;
    std::deque<std::vector<std::filesystem::path>> file_answers_;
    std::deque<std::optional<QColor>> colour_answers_;
    std::exception_ptr failure_;
    std::vector<RecordedDialog> shown_;
};

// Puts a FakeDialogBackend under the dialog layer for its lifetime (installing the layer, which is
// idempotent, as start-up does) and then puts the earlier backend back. UI thread only.
class ScopedFakeDialogs {
  public:
    ScopedFakeDialogs();
    ~ScopedFakeDialogs();
    ScopedFakeDialogs(const ScopedFakeDialogs&) = delete;
    ScopedFakeDialogs& operator=(const ScopedFakeDialogs&) = delete;

    FakeDialogBackend& operator*() const { return *fake_; }
    FakeDialogBackend* operator->() const { return fake_; }

  private:
    FakeDialogBackend* fake_;
    std::unique_ptr<DialogBackend> previous_;
};

}  // namespace lumivane::testing
