#include "shell/ui/startup.h"

#include <QApplication>
#include <memory>

#include "engine/onnx_runtime_loader.h"
#include "i18n/catalogs.h"
#include "i18n/ui/dialog_service.h"
#include "i18n/ui/widget_text.h"
#include "imaging/image_io.h"
#include "platform/native_windows.h"
#include "shell/command_line.h"
#include "shell/paths.h"
#include "shell/startup_language.h"
#include "shell/ui/failure_trace.h"
#include "shell/ui/object_remover_app.h"
#include "shell/ui/splash.h"
#include "shell/window_placement.h"

namespace lumivane {

int run_from_splash_to_event_loop();

std::unique_ptr<ObjectRemoverApp> _create_application_root_hidden() {
    // The constructor itself keeps the window parked out of sight in integrated mode, so no
    // window of the program shows before the opening sequence.
    return std::make_unique<ObjectRemoverApp>();
}

namespace {

// A failure before the main window exists leaves nothing to show it in: the trace goes to the
// standard error stream and, where a display is up, to a plain error dialog; start-up ends.
constexpr int STARTUP_FAILED_STATUS = 1;

int report_failure_before_main_window(std::exception_ptr failure) {
    const auto trace = format_failure_trace(failure, {"start-up"});
    write_to_standard_error(trace);
    try {
        show_error(nullptr, "Lumivane", trace);
    } catch (...) {
    }
    return STARTUP_FAILED_STATUS;
}

}  // namespace

int run_lumivane(int argc, char** argv) {
    // 1. The command line, before anything is shown (help and usage errors end here).
    _parse_command_line(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName("Lumivane");
    try {
        return run_from_splash_to_event_loop();
    } catch (...) {
        return report_failure_before_main_window(std::current_exception());
    }
}

int run_from_splash_to_event_loop() {
    // 2. The splash, shown while the libraries load.
    auto splash = _create_ai_splash(_STARTUP_AI_TEXTS.at(_startup_language()));

    // 3. to 5. The image library, the per-user paths, ONNX Runtime (optional).
    initialise_image_library();
    compute_appdata_paths();
    load_onnx_runtime(_runtime_base_directory());

    // 6. The splash goes.
    splash.reset();

    // 7. and 8. Process-wide Windows settings (nothing elsewhere).
    native_windows().set_process_dpi_awareness();
    native_windows().set_app_user_model_id(APP_USER_MODEL_ID);

    // 9. to 12.
    compute_settings_and_runtime_paths();
    NATIVE_ICON_HANDLES.clear();
    load_language_catalogs_at_startup();
    _install_dialog_translation_hooks();
    _install_widget_translation_hooks();

    // 13. and 14.
    auto window = _create_application_root_hidden();
    QApplication::exec();
    return 0;
}

}  // namespace lumivane
