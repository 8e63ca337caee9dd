// The panel's life: its parts made in the constructor, the threads it waits for at its end, and the
// end of the program.

#include "workspace/ui/object_remover_panel.h"

#include <QLabel>
#include <QPushButton>
#include <utility>

#include "i18n/interface_language.h"
#include "shell/ui/callback_guard.h"
#include "shell/ui/ui_scheduler.h"
#include "workspace/denoise_job.h"
#include "workspace/ui/preview_canvas.h"
#include "workspace/ui/progress_display.h"
#include "workspace/ui/save_flow.h"
#include "workspace/ui/sidebar.h"
#include "workspace/ui/workspace_widgets.h"

namespace lumivane {

ObjectRemoverPanel::ObjectRemoverPanel(WorkspaceServices services, WorkspaceLaunch launch)
    : main_window_(services.main_window),
      ui_(services.ui),
      placement_(services.placement),
      language_(services.language),
      build_language_flag_bar_(std::move(services.build_language_flag_bar)),
      close_application_(std::move(services.close_application)),
      launch_(std::move(launch)),
      mailbox_(services.ui.mailbox()),
      denoise_job_(make_denoise_job()),
      progress_(make_progress_display()),
      save_flow_(make_save_flow()) {
    setObjectName("workspace_root");
    // A photo file may be dropped on the window, except in integrated mode, where the host chose it.
    setAcceptDrops(!launch_.integrated_mode);
}

ObjectRemoverPanel::~ObjectRemoverPanel() {
    // A running denoise job stops and its thread ends with the job object. A save runs to its end
    // first, so its file is complete.
    denoise_job_.reset();
    save_flow_.reset();
}

PostToUi ObjectRemoverPanel::post_to_ui() {
    // The mailbox is set by the main window's constructor, before any job starts, and then stays.
    return [this](std::function<void()> task, std::string name) {
        if (mailbox_) {
            mailbox_->post(std::move(task), std::move(name));
        }
    };
}

std::unique_ptr<DenoiseJob> ObjectRemoverPanel::make_denoise_job() {
    return std::make_unique<DenoiseJob>(
        post_to_ui(),
        [this](const std::string& key, const TextFields& fields) { set_status(language_.text(key, fields)); },
        [this](const Photo& result, std::exception_ptr failure) { _finish_denoise(result, failure); });
}

std::unique_ptr<ProgressDisplay> ObjectRemoverPanel::make_progress_display() {
    auto progress = std::make_unique<ProgressDisplay>(ui_, *denoise_job_, language_);
    connect(progress.get(), &ProgressDisplay::status_changed, this,
            guarded("set_status", [this](const QString& text) {
                set_status(text.toStdString());
                if (sidebar_) {
                    draw_now({sidebar_->status_label()});
                }
            }));
    return progress;
}

std::unique_ptr<SaveFlow> ObjectRemoverPanel::make_save_flow() {
    auto save_flow = std::make_unique<SaveFlow>(
        SaveFlow::Surroundings{
            .main_window = main_window_, .ui = ui_, .placement = placement_, .language = language_},
        editor_, launch_, post_to_ui());
    connect(save_flow.get(), &SaveFlow::saving_changed, this, guarded("saving_changed", [this](bool saving) {
                // The status line names the save while it runs and then reads what it read before,
                // unless the save's outcome brings a text of its own.
                if (saving) {
                    status_before_save_ = sidebar_ ? sidebar_->status() : std::string();
                } else {
                    set_status(status_before_save_);
                }
                progress_->show_saving(saving);
                _set_editor_enabled(!saving);
                if (sidebar_) {
                    sidebar_->set_back_enabled(!saving);
                }
            }));
    connect(save_flow.get(), &SaveFlow::status_changed, this,
            guarded("set_status", [this](const QString& text) { set_status(text.toStdString()); }));
    connect(save_flow.get(), &SaveFlow::close_requested, this,
            guarded("_close_application", [this] { close_application_(); }));
    return save_flow;
}

QLabel* ObjectRemoverPanel::app_name_label() const {
    return app_name_label_;
}

QLabel* ObjectRemoverPanel::logo_label() const {
    return logo_label_;
}

QPushButton* ObjectRemoverPanel::help_button() const {
    return help_button_;
}

QLabel* ObjectRemoverPanel::workspace_title_label() const {
    return workspace_title_label_;
}

PreviewCanvas* ObjectRemoverPanel::canvas() const {
    return canvas_;
}

bool ObjectRemoverPanel::ready_to_close() {
    return save_flow_->ready_to_close();
}

void ObjectRemoverPanel::release_before_exit() {
    progress_->forget_pending_tick();
    if (canvas_) {
        canvas_->clear_photo();
    }
}

}  // namespace lumivane
