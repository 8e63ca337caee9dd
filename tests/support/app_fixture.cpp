/*
 * Builds the process-wide state a GUI test needs and opens the real main window on top of it.
 * Construction points APPDATA at a temporary root, replaces the global command line options,
 * computes the paths from that environment and then redirects the runtime folder to a copy of the
 * resources before the catalogs load. Tests may then install a model and open the window, which
 * both read those globals, so the environment has to exist first.
 */
#include "support/app_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/object_remover_app.h"
#include "engine/onnx_runtime_loader.h"
#include "errors/ui/friendly_dialogs.h"
#include "i18n/catalogs.h"
#include "i18n/ui/widget_text.h"
#include "imaging/image_io.h"
#include "shell/paths.h"

namespace fs = std::filesystem;

namespace lumivane::testing {

namespace {

// An upper limit only: the wait ends as soon as the window is visible.
constexpr int WINDOW_OPEN_TIMEOUT_MS = 10000;

// The resources the window reads beside the executable (catalogs, flags, logo, icon, help pages).
bool is_resource(const fs::path& file) {
    // The comparison is case-sensitive, so a file named "LOGO.PNG" would not be copied.
    const auto extension = file.extension().string();
    return extension == ".json" || extension == ".png" || extension == ".ico" || extension == ".html";
}

}  // namespace

// Members initialise in declaration order: APPDATA is already redirected, the fake dialogs are in
// place and the old options are saved before the body runs.
AppEnvironment::AppEnvironment(CommandLineOptions options)
    : scratch_(root_ / "scratch"),
      appdata_("APPDATA", (root_ / "appdata").string()),
      previous_options_(COMMAND_LINE_OPTIONS) {
    fs::create_directories(scratch_);
    fs::create_directories(root_ / "appdata");
    if (options.language.empty()) {
        options.language = "EN";
    }
    COMMAND_LINE_OPTIONS = options;

    initialise_image_library();
    compute_appdata_paths();
    load_onnx_runtime(bin_directory());
    compute_settings_and_runtime_paths();
    // The runtime folder is a copy, so logs the window writes there stay out of the build.
    const auto runtime = root_ / "runtime";
    fs::create_directories(runtime);
    if (fs::is_directory(bin_directory())) {
        // Only the top level is scanned, so resources in subfolders are not copied.
        for (const auto& entry : fs::directory_iterator(bin_directory())) {
            if (entry.is_regular_file() && is_resource(entry.path())) {
                fs::copy_file(entry.path(), runtime / entry.path().filename());
            }
        }
    }
    // Assigned after the path computations so that this value is the one that stands, and before
    // the catalogs are loaded.
    RUNTIME_BASE_DIRECTORY = runtime;
    load_language_catalogs_at_startup();
    _install_dialog_translation_hooks(friendly_message_filter());
    _install_widget_translation_hooks();
}

// Only the options are put back by hand. The members then undo their own changes in reverse order,
// the fake dialogs before APPDATA.
AppEnvironment::~AppEnvironment() {
    COMMAND_LINE_OPTIONS = previous_options_;
}

void AppEnvironment::install_model(const fs::path& model_file) const {
    fs::create_directories(VREL_AI_PATH.parent_path());
    // Overwriting lets a test install a second model over the first.
    fs::copy_file(model_file, VREL_AI_PATH, fs::copy_options::overwrite_existing);
}

std::unique_ptr<ObjectRemoverApp> AppEnvironment::open_app() const {
    auto app = std::make_unique<ObjectRemoverApp>(COMMAND_LINE_OPTIONS);
    // qWaitFor keeps processing events while it polls, which lets the opening sequence run. A
    // timeout marks the test as failed but still returns the window.
    const bool shown = QTest::qWaitFor([&] { return app->isVisible(); }, WINDOW_OPEN_TIMEOUT_MS);
    EXPECT_TRUE(shown) << "the main window did not open";
    return app;
}

}  // namespace lumivane::testing
