#include "app/startup.h"

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/failure_trace.h"
#include "app/object_remover_app.h"
#include "base/exception_text.h"
#include "base/utf8_text.h"
#include "engine/onnx_runtime_loader.h"
#include "errors/error_texts.h"
#include "errors/ui/friendly_dialogs.h"
#include "i18n/catalogs.h"
#include "i18n/ui/dialog_service.h"
#include "i18n/ui/widget_text.h"
#include "imaging/image_io.h"
#include "platform/native_windows.h"
#include "shell/command_line.h"
#include "shell/paths.h"
#include "shell/startup_language.h"
#include "shell/ui/splash.h"

namespace lumivane {

int run_from_splash_to_event_loop(const CommandLineOptions& options);

std::unique_ptr<ObjectRemoverApp> _create_application_root_hidden(const CommandLineOptions& options) {
    // The constructor itself keeps the window parked out of sight in integrated mode, so no
    // window of the program shows before the opening sequence.
    return std::make_unique<ObjectRemoverApp>(options);
}

namespace {

// A failure before the main window exists leaves nothing to show it in: start-up ends with this
// status after _report_failure_before_main_window.
constexpr int STARTUP_FAILED_STATUS = 1;
constexpr const char* FALLBACK_TITLE = "Lumivane";

// The program's name for the toolkit. Qt sees only this, never the program's own arguments, so
// options meant for Qt (-platform, -reverse, -style...) are ignored like every unknown argument.
char toolkit_program_name[] = "lumivane";

}  // namespace

std::string failure_report_language(const CommandLineOptions& options) {
    try {
        if (!options.language.empty()) {
            return options.language;
        }
        return _load_application_language();
    } catch (...) {
        return std::string(VREL_ERROR_TEXTS_FALLBACK_LANGUAGE);
    }
}

int _report_failure_before_main_window(std::exception_ptr failure, const CommandLineOptions& options) {
    std::string trace;
    try {
        trace = format_failure_trace(failure, {"start-up"});
    } catch (...) {
        trace = "Traceback (most recent call last):\nunknown exception\n";
    }
    const auto log_path = _write_startup_log(trace);
    write_to_standard_error(trace);
    try {
        // The title in the chosen language when the catalogs know it; the message names the failure
        // itself (its type and text) and where the whole trace went, like the failure screen does.
        std::string title = language_setting(failure_report_language(options), "startup_failed_title");
        if (title.empty()) {
            title = FALLBACK_TITLE;
        }
        std::string message = describe_exception(failure);
        if (log_path) {
            message += "\n\nFehlerprotokoll:\n" + path_to_utf8(*log_path);
        }
        show_error_untranslated(nullptr, title, message);
    } catch (...) {
        // The dialog goes through the dialog service and reads the catalogs, and either may fail.
        // This is the last word of a failed start-up: nothing may leave it, and the trace is on the
        // standard error stream and in the log already.
    }
    return STARTUP_FAILED_STATUS;
}

std::vector<char*> toolkit_arguments(char* program_name) {
    return {program_name != nullptr ? program_name : toolkit_program_name, nullptr};
}

int run_lumivane(int argc, char** argv) {
    // The command line comes before anything is shown: help and usage errors end here.
    const CommandLineOptions options = _parse_command_line(argc, argv);

    // The toolkit gets the program's name alone; its arguments are the program's own.
    static std::vector<char*> toolkit_argv = toolkit_arguments(argc > 0 ? argv[0] : nullptr);
    static int toolkit_argc = 1;
    QApplication application(toolkit_argc, toolkit_argv.data());
    QApplication::setApplicationName("Lumivane");
    QApplication::setDesktopFileName(QStringLiteral(LUMIVANE_APP_ID));
    try {
        return run_from_splash_to_event_loop(options);
    } catch (...) {
        return _report_failure_before_main_window(std::current_exception(), options);
    }
}

int run_from_splash_to_event_loop(const CommandLineOptions& options) {
    // The splash is shown while the libraries load.
    auto splash = _create_ai_splash(_STARTUP_AI_TEXTS.at(_startup_language(options.language)));

    // The image library, the per-user paths and ONNX Runtime, which may be missing.
    initialise_image_library();
    compute_appdata_paths();
    load_onnx_runtime(_runtime_base_directory());

    splash.reset();

    // Process-wide Windows settings (nothing elsewhere).
    native_windows().set_process_dpi_awareness();
    native_windows().set_app_user_model_id(APP_USER_MODEL_ID);

    // The settings and resource paths, the catalogs and the translation layers.
    compute_settings_and_runtime_paths();
    load_language_catalogs_at_startup();
    _install_dialog_translation_hooks(friendly_message_filter());
    _install_widget_translation_hooks();

    // The main window, hidden until its opening sequence runs, and the event loop.
    auto window = _create_application_root_hidden(options);
    QApplication::exec();
    return 0;
}

}  // namespace lumivane
