#pragma once
// The progress display of the work area: the progress text, the percent text and the bar that show a
// denoise job's estimated progress, the tick that advances the estimate while the job runs, and the
// bar's busy sweep while a result is saved. The panel owns it; it reads the job's estimate and
// announces the status text of a starting job with a signal, which the panel connects to the status
// line.
//
// Threads: every member function is called on the UI thread, and the signal is emitted there. The
// job's worker thread never calls it; the job's progress reaches it through the job's posts, which
// run on the UI thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QWidget;

namespace lumivane {

class DenoiseJob;
class InterfaceLanguage;
class UiScheduler;
using UiTimerId = int;

class ProgressDisplay : public QObject {
    Q_OBJECT

  public:
    // Every reference outlives the display.
    ProgressDisplay(UiScheduler& ui, DenoiseJob& job, const InterfaceLanguage& language);
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // Builds the status column of the work area's header (the progress and percent texts above the
    // bar) as a child of the parent and returns it, for the caller's grid.
    QWidget* build(QWidget* parent);
    // Gives the progress text the current language; the percent text keeps its text until the
    // progress is next shown.
    void translate();

    // A job starts: the status text (status_changed), the estimate from 0 and the first tick.
    void _start_progress(const std::string& status_text);
    // A job ends, or a photo is opened: complete shows 100 %, otherwise 0 %; no tick follows.
    void _stop_progress(bool completed = false);
    // Shows a progress value; while the job runs the shown value never falls.
    void _set_progress_value(double value);
    // While saving, the bar's busy sweep without a percent text; false brings back the progress it
    // showed before.
    void show_saving(bool saving);
    // Just before the process ends, when the scheduler is shut down: forgets the pending tick.
    void forget_pending_tick() { progress_job_.reset(); }

    // The controls (null until built).
    QLabel* text_label() const;
    QLabel* percent_label() const;
    QProgressBar* bar() const;

  signals:
    // A job starts: the status line should read the text, drawn at once like the progress that
    // starts with it, as the UI thread may be busy for a moment.
    void status_changed(const QString& text);

  private:
    // One tick of the estimate while the job runs; re-arms itself.
    void _advance_estimated_progress();
    void cancel_tick();
    // The bar and the percent text for the job's progress value.
    void show_value();

    UiScheduler& ui_;
    DenoiseJob& job_;
    const InterfaceLanguage& language_;
    std::optional<UiTimerId> progress_job_;  // the next tick of the estimated progress

    QPointer<QLabel> text_label_;
    QPointer<QLabel> percent_label_;
    QPointer<QProgressBar> bar_;
};

}  // namespace lumivane
