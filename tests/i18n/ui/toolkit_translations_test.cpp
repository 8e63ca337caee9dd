// Qt's own texts (the buttons of the message boxes, the file dialog) in the program's language.

#include "i18n/ui/toolkit_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/object_remover_app.h"
#include "i18n/ui/dialog_service.h"
#include "support/app_fixture.h"
#include "support/fake_dialogs.h"
#include "support/test_support.h"

namespace lumivane::testing {
namespace {

struct QuestionButtons {
    std::string yes;
    std::string no;
    bool operator==(const QuestionButtons&) const = default;
};

std::ostream& operator<<(std::ostream& out, const QuestionButtons& buttons) {
    return out << buttons.yes << " / " << buttons.no;
}

// The buttons of a yes-or-no question as the program asks it, owned by the window.
QuestionButtons question_buttons(QWidget* owner) {
    QMessageBox box(QMessageBox::Question, "title", "message", QMessageBox::Yes | QMessageBox::No, owner);
    return {box.button(QMessageBox::Yes)->text().toStdString(),
            box.button(QMessageBox::No)->text().toStdString()};
}

// Puts Qt's own texts back in English for the tests that follow.
struct EnglishAfterwards {
    ~EnglishAfterwards() { apply_toolkit_language("EN"); }
};

TEST(ToolkitTranslationsTest, QtsCatalogsOfAllFiveLanguagesAreFound) {
    EnglishAfterwards english;
    for (const std::string code : {"DE", "ES", "FR", "IT", "EN"}) {
        EXPECT_TRUE(apply_toolkit_language(code)) << code;
    }
}

TEST(ToolkitTranslationsTest, QuestionButtonsSpeakTheWindowsLanguageAndFollowEverySwitch) {
    EnglishAfterwards english;
    CommandLineOptions options;
    options.language = "DE";
    AppEnvironment env(options);
    auto app = env.open_app();
    EXPECT_EQ(question_buttons(app.get()), (QuestionButtons{"&Ja", "&Nein"}));

    const struct {
        const char* code;
        QuestionButtons buttons;
    } switches[] = {
        {"FR", {"&Oui", "&Non"}}, {"ES", {"&Sí", "&No"}}, {"IT", {"&Sì", "&No"}}, {"EN", {"&Yes", "&No"}}};
    for (const auto& step : switches) {
        app->_select_language(step.code);
        EXPECT_EQ(question_buttons(app.get()), step.buttons) << step.code;
    }
}

// Reads the next file dialog, once it is up, and cancels it.
void inspect_and_cancel_file_dialog(std::function<void(QFileDialog&)> inspect) {
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, inspect] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            QTimer::singleShot(0, *poll);
            return;
        }
        inspect(*dialog);
        dialog->reject();
        *poll = nullptr;  // the stored function holds itself; a copy is running, so this is safe
    };
    QTimer::singleShot(0, *poll);
}

TEST(ToolkitTranslationsTest, OffWindowsTheSaveDialogIsQtsOwnAndSpeaksTheChosenLanguage) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the system's file dialog speaks the system's language";
#endif
    EnglishAfterwards english;
    // The backend the program starts with is Qt's; borrow it for the test and put it back after.
    std::unique_ptr<DialogBackend> qt_dialogs = set_dialog_backend(std::make_unique<FakeDialogBackend>());
    TemporaryDirectory folder;
    FileDialogRequest request;
    request.title = "Ergebnis speichern";
    request.file_types = {{"PNG", "*.png"}};
    request.initial_directory = folder.path();

    apply_toolkit_language("DE");
    bool own_dialog = false;
    std::string accept_text;
    inspect_and_cancel_file_dialog([&](QFileDialog& dialog) {
        own_dialog = dialog.testOption(QFileDialog::DontUseNativeDialog);
        if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
            for (auto* button : box->buttons()) {
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                    accept_text = button->text().toStdString();
                }
            }
        }
    });
    const auto chosen = qt_dialogs->save_as(nullptr, request);
    set_dialog_backend(std::move(qt_dialogs));

    EXPECT_FALSE(chosen.has_value());
    EXPECT_TRUE(own_dialog);
    EXPECT_EQ(accept_text, "S&peichern");  // Qt's German for "&Save"
}

}  // namespace
}  // namespace lumivane::testing
