#pragma once
// The program's one main window: it owns the workspace panel and the services the panel uses (the
// interface language, the UI scheduler, the window placement), and runs the named start-up stages,
// the start-up failure screen, the callback error handler, the opening sequence, the language switch
// and the close sequence. Everything here runs on the UI thread.

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "i18n/interface_language.h"
#include "i18n/ui/translating_application.h"
#include "workspace/ui/object_remover_panel.h"

class QLabel;
class QShortcut;
class QStackedWidget;

namespace lumivane {

struct CommandLineOptions;
class LanguageButtonGroup;
class QtToolkitWindow;

class ObjectRemoverApp : public QMainWindow, public TranslatingApplication {
  public:
    // Runs the constructor steps and the start-up stages with the parsed command line; the window
    // stays hidden. A failing stage leaves the start-up failure screen in place instead.
    explicit ObjectRemoverApp(const CommandLineOptions& options);
    ~ObjectRemoverApp() override;

    // The workspace that fills the window: made by the constructor, built in the start-up stage
    // "Bedienoberfläche".
    ObjectRemoverPanel& panel() { return *panel_; }
    const ObjectRemoverPanel& panel() const { return *panel_; }

    // ---- the interface language ----
    std::string _tr(std::string_view key, const TextFields& fields = {}) const {
        return language_.text(key, fields);
    }
    const std::string& current_language() const { return language_.code(); }

    // ---- translation layers ----
    bool has_current_language() const override { return !language_.code().empty(); }
    std::string current_application_language() const override { return language_.code(); }
    std::string translate(std::string_view key, const TextFields& fields = {}) const override {
        return _tr(key, fields);
    }

    // Ends the process at once with status 0 (a repeated call returns). During a save it returns
    // instead and the end follows when the file is complete (the panel's _finish_save), so nothing
    // is lost.
    void _close_application();
    // True once the close sequence has begun.
    bool closing() const { return closing_; }
    UiScheduler& ui() { return *scheduler_; }
    WindowPlacement& placement() { return *placement_; }

    // The start-up stage running or last run (one of the STAGE_ names below).
    const std::string& startup_stage() const { return startup_stage_; }

    // ---- language switching and the flag bar (language_switching.cpp) ----
    // The flags of the five languages, as a child of the given widget (the panel's header).
    QWidget* _build_language_flag_bar(QWidget* parent);
    void _refresh_language_buttons();
    bool _save_language_preference(const std::string& code);
    void _select_language(const std::string& code);
    // The flag images loaded at start-up, shared by every bar; a null image where a flag is missing.
    const std::map<std::string, QImage>& language_flag_images() const { return language_flag_images_; }
    // One group per flag bar with a live button.
    const std::vector<std::shared_ptr<LanguageButtonGroup>>& language_button_groups() const {
        return language_button_groups_;
    }

    // The names of the start-up stages, shown on the failure screen.
    static constexpr const char* STAGE_BASE_WINDOW = "Grundfenster";
    static constexpr const char* STAGE_APPLICATION_FOLDER = "Anwendungsordner";
    static constexpr const char* STAGE_LANGUAGE_AND_FLAGS = "Sprache und Flaggen";
    static constexpr const char* STAGE_PROGRAM_STATE = "Programmstatus";
    static constexpr const char* STAGE_USER_INTERFACE = "Bedienoberfläche";
    static constexpr const char* STAGE_TRANSLATIONS = "Übersetzungen";
    static constexpr const char* STAGE_WINDOW_EVENTS = "Fensterereignisse";
    static constexpr const char* STAGE_CANVAS = "Bildbereich";

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // ---- lifecycle ----
    void build_boot_frame();
    void run_startup_stages();
    void install_callback_error_handler();
    void report_callback_exception(std::exception_ptr failure, const std::string& callback);
    void _show_startup_failure(std::exception_ptr failure);
    void _ensure_application_directories();
    void _open_main_window();
    void remove_language_bar_in_integrated_mode();

    // ---- language switching (language_switching.cpp) ----
    std::map<std::string, QImage> _load_language_flag_images();
    void _apply_language_to_all_windows();

    UiScheduler* scheduler_ = nullptr;  // a child of the window
    std::unique_ptr<QtToolkitWindow> toolkit_window_;
    std::unique_ptr<WindowPlacement> placement_;
    InterfaceLanguage language_;
    bool integrated_mode_ = false;
    std::string input_path_;  // the photo to open once the window is shown (--input)
    std::string startup_stage_;
    bool closing_ = false;
    std::map<std::string, QImage> language_flag_images_;
    std::vector<std::shared_ptr<LanguageButtonGroup>> language_button_groups_;

    // The central widget from the boot frame on: it shows the boot frame, then the workspace or the
    // failure screen. Qt owns it and the failure screen.
    QStackedWidget* pages_ = nullptr;
    // Children of the window whose end the window decides: each has this one owner, is never handed
    // to a Qt call that takes ownership (setCentralWidget would), and goes before the window's own
    // destructor runs, so Qt never deletes it.
    std::unique_ptr<QWidget> boot_frame_;  // destroyed in stage "Bedienoberfläche"
    QPointer<QLabel> boot_label_;          // a child of the boot frame
    std::unique_ptr<QShortcut> open_shortcut_;
    // Last, so that it goes first: its jobs' threads end while everything they reach still exists.
    std::unique_ptr<ObjectRemoverPanel> panel_;
};

}  // namespace lumivane
