#pragma once
// The process state that start-up prepares before the main window exists, for GUI tests that drive
// the real ObjectRemoverApp: per-user folders in a temporary APPDATA, a runtime folder with the
// built program's resources, the catalogs, the translation layers with the scripted dialogs, ONNX
// Runtime and the image library. UI thread only; one at a time.

#include <filesystem>
#include <memory>

#include "shell/command_line.h"
#include "support/fake_dialogs.h"
#include "support/test_support.h"

namespace lumivane {
class ObjectRemoverApp;
}

namespace lumivane::testing {

class AppEnvironment {
  public:
    // `options` become COMMAND_LINE_OPTIONS; an empty language is set to "EN" so texts are stable.
    explicit AppEnvironment(CommandLineOptions options = {});
    ~AppEnvironment();
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    // A scratch folder for the test's own files (photos, results).
    const std::filesystem::path& scratch() const { return scratch_; }
    // Copies a model file to where the program looks for it (VREL_AI_PATH).
    void install_model(const std::filesystem::path& model_file) const;
    FakeDialogBackend& dialogs() const { return *dialogs_; }

    // Constructs the main window with COMMAND_LINE_OPTIONS and waits until its opening sequence has
    // shown it.
    std::unique_ptr<ObjectRemoverApp> open_app() const;

  private:
    TemporaryDirectory root_;
    std::filesystem::path scratch_;
    ScopedEnvironment appdata_;
    CommandLineOptions previous_options_;
    ScopedFakeDialogs dialogs_;
};

}  // namespace lumivane::testing
