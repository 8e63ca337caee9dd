// Qt's own dialogs under the layer, driven the way a user would answer them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <functional>
#include <memory>

#include "i18n/ui/dialog_service.h"
#include "support/fake_dialogs.h"
#include "support/test_support.h"

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;

// Answers the next file dialog, once it is up, by typing a name and accepting.
void answer_file_dialog_with(const QString& name) {
    auto answer = std::make_shared<std::function<void()>>();
    *answer = [answer, name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            QTimer::singleShot(0, *answer);
            return;
        }
        dialog->selectFile(name);
        static_cast<QDialog*>(dialog)->accept();  // public on QDialog, runs QFileDialog::accept
        *answer = nullptr;  // the stored function holds itself; a copy is running, so this is safe
    };
    QTimer::singleShot(0, *answer);
}

TEST(NativeDialogsTest, SaveAsAppendsTheDefaultExtensionToABareName) {
    // The backend the program starts with is Qt's; borrow it for the test and put it back after.
    std::unique_ptr<DialogBackend> native = set_dialog_backend(std::make_unique<FakeDialogBackend>());
    TemporaryDirectory folder;
    FileDialogRequest request;
    request.title = "Save";
    request.file_types = {{"PNG", "*.png"}, {"JPEG", "*.jpg *.jpeg"}};
    request.initial_directory = folder.path();
    request.initial_file = "photo_denoised.png";
    request.default_extension = ".png";

    answer_file_dialog_with("result");
    const auto chosen = native->save_as(nullptr, request);
    set_dialog_backend(std::move(native));

    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->filename(), "result.png");
    EXPECT_EQ(fs::canonical(chosen->parent_path()), fs::canonical(folder.path()));
}

}  // namespace
}  // namespace lumivane::testing
