/*
 * Builds the status column and keeps its bar and percent text in step with the progress estimate
 * that the job holds. A start resets the estimate, paints the zero at once and arms a first tick;
 * each tick advances the estimate and arms the next one while the job runs. A stop cancels the
 * waiting tick before it settles the final value. The number shown is read from the job each time
 * and not stored here, so the display can be rebuilt from it after the busy sweep of a save.
 */
#include "workspace/ui/progress_display.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <cmath>

#include "engine/progress_estimate.h"
#include "i18n/interface_language.h"
#include "i18n/ui/widget_text.h"
#include "shell/ui/dark_theme.h"
#include "shell/ui/ui_scheduler.h"
#include "workspace/denoise_job.h"
#include "workspace/ui/rounded_progress_bar.h"
#include "workspace/ui/workspace_widgets.h"

namespace lumivane {

namespace {

constexpr int PROGRESS_TEXT_WRAP = 520;
constexpr int STATUS_COLUMN_WIDTH = 650;  // where there is room

}  // namespace

ProgressDisplay::ProgressDisplay(UiScheduler& ui, DenoiseJob& job, const InterfaceLanguage& language)
    : ui_(ui), job_(job), language_(language) {}

QWidget* ProgressDisplay::build(QWidget* parent) {
    // The status column is 650 wide where the window has room for it; on a small screen it gives way
    // down to what the progress text and percentage need, and the progress bar shrinks with it.
    auto* status_area = new PreferredWidthFrame(parent, STATUS_COLUMN_WIDTH);
    status_area->setObjectName("status_area");
    auto* status_grid = new QGridLayout(status_area);
    status_grid->setContentsMargins(24, 0, 12, 0);
    status_grid->setSpacing(0);
    status_grid->setColumnStretch(0, 1);

    auto* progress_header = transparent_frame(status_area);
    auto* progress_grid = new QGridLayout(progress_header);
    progress_grid->setContentsMargins(0, 15, 0, 6);
    progress_grid->setSpacing(0);
    // The text column takes the spare width, which keeps the percentage at the right edge.
    progress_grid->setColumnStretch(0, 1);
    auto* progress_text =
        make_label(progress_header, "progress_text_label", ui_font(20, true), PROGRESS_TEXT);
    progress_text->setWordWrap(true);
    progress_text->setMaximumWidth(PROGRESS_TEXT_WRAP);
    set_widget_text(progress_text, language_.text("progress"));
    progress_grid->addWidget(progress_text, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* progress_percent =
        make_label(progress_header, "progress_percent_label", ui_font(20, true), PROGRESS_TEXT);
    set_widget_text(progress_percent, language_.text("progress_zero"));
    progress_grid->addWidget(progress_percent, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    status_grid->addWidget(progress_header, 0, 0);
    // Kept as QPointers: the widgets belong to their Qt parents, and the pointers turn null when
    // those delete them.
    text_label_ = progress_text;
    percent_label_ = progress_percent;

    // The corner radius 9 is half the height 18, so the ends are half circles.
    auto* bar = new RoundedProgressBar(status_area, 18, 9, QColor(GREEN), QColor(PROGRESS_TRACK));
    bar->setObjectName("progress_bar");
    status_grid->addWidget(bar, 1, 0);
    bar_ = bar;
    return status_area;
}

void ProgressDisplay::translate() {
    if (text_label_) {
        set_widget_text(text_label_, language_.text("progress"));
    }
}

QLabel* ProgressDisplay::text_label() const {
    return text_label_;
}

QLabel* ProgressDisplay::percent_label() const {
    return percent_label_;
}

QProgressBar* ProgressDisplay::bar() const {
    return bar_;
}

// Forgets the id along with the timer, so at most one tick is pending and a second call does
// nothing.
void ProgressDisplay::cancel_tick() {
    if (progress_job_) {
        ui_.cancel(*progress_job_);
        progress_job_.reset();
    }
}

void ProgressDisplay::_start_progress(const std::string& status_text) {
    // A tick left from an earlier job would go on re-arming itself beside the new one.
    cancel_tick();
    emit status_changed(QString::fromStdString(status_text));
    // Must come before the zero is shown: while a job runs the shown value never falls, so the
    // last job's value could otherwise remain.
    job_.progress().restart();
    _set_progress_value(0.0);
    draw_now({bar_, percent_label_});
    progress_job_ = ui_.after(
        PROGRESS_FIRST_TICK_MS, [this] { _advance_estimated_progress(); }, "_advance_estimated_progress");
}

void ProgressDisplay::_advance_estimated_progress() {
    // This timer has fired, so its id is spent. If the job no longer runs, the return below ends
    // the chain of ticks.
    progress_job_.reset();
    if (!job_.running()) {
        return;
    }
    if (job_.progress().advance()) {
        show_value();
    }
    progress_job_ = ui_.after(
        PROGRESS_TICK_MS, [this] { _advance_estimated_progress(); }, "_advance_estimated_progress");
}

void ProgressDisplay::_set_progress_value(double value) {
    job_.progress().show(value, job_.running());
    show_value();
}

void ProgressDisplay::show_value() {
    const double value = job_.progress().value();
    if (bar_) {
        // Scales the value to the bar's current range: 45.67 % of PROGRESS_VALUE_MAX on a range of
        // 0 to 1000 is set as 457. In the empty busy range the span is 0, and so is the bar's
        // value.
        const int span = bar_->maximum() - bar_->minimum();
        bar_->setValue(bar_->minimum() + static_cast<int>(std::lround(value / PROGRESS_VALUE_MAX * span)));
    }
    if (percent_label_) {
        set_widget_text(percent_label_, language_.text("progress_percent",
                                                       {{"value", std::to_string(progress_percent(value))}}));
    }
}

void ProgressDisplay::_stop_progress(bool completed) {
    // Goes first so that no tick can advance the estimate after it has been settled.
    cancel_tick();
    job_.progress().settle(completed);
    show_value();
    draw_now({bar_, percent_label_});
}

void ProgressDisplay::show_saving(bool saving) {
    if (bar_) {
        // An empty range is the bar's busy sweep; the full range brings the shown progress back.
        bar_->setRange(0, saving ? 0 : PROGRESS_BAR_MAXIMUM);
    }
    if (saving) {
        if (percent_label_) {
            set_widget_text(percent_label_, "");
        }
    } else {
        // Needs the full range set above, because show_value scales by it. The empty range did not
        // keep the bar's value and the percent text was blanked, so both are made again from the
        // job's estimate.
        show_value();
    }
}

}  // namespace lumivane
