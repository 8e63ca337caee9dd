// The window side of the friendly messages: the owner's language, the large-photo question through
// the dialog layer, and real allocation failures that end in the memory text.

#include "errors/ui/friendly_dialogs.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/object_remover_app.h"
#include "errors/error_texts.h"
#include "i18n/ui/translating_application.h"
#include "imaging/photo.h"
#include "shell/paths.h"
#include "shell/ui/callback_guard.h"
#include "support/app_fixture.h"
#include "support/fake_dialogs.h"
#include "support/test_support.h"

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;

// Serves as both a Qt widget and a translation source, so a lookup that starts at a child widget
// can find it without a full application window. translate returns the key unchanged and ignores
// its fields, which keeps catalog content out of these tests.
class LanguageOwner : public QWidget, public TranslatingApplication {
  public:
    explicit LanguageOwner(std::string code) : language(std::move(code)) {}
    // An empty code is how a test builds an owner that has no language yet; the lookup must then
    // treat it like no owner at all.
    bool has_current_language() const override { return !language.empty(); }
    std::string current_application_language() const override { return language; }
    std::string translate(std::string_view key, const TextFields&) const override { return std::string(key); }
    std::string language;
};

class FriendlyDialogsTest : public ::testing::Test {
  protected:
    // Points the settings path into the temporary folder, so a preference file written by a test
    // never lands in the real settings.
    void SetUp() override { VREL_REG_PATH = folder / "settings"; }
    void TearDown() override { VREL_REG_PATH = saved_settings; }

    TemporaryDirectory folder;
    ScopedFakeDialogs fake;

  private:
    // Initialised while the fixture object is built, which comes before SetUp, so it still holds
    // the path from before the redirect.
    fs::path saved_settings = VREL_REG_PATH;
};

TEST_F(FriendlyDialogsTest, TheLanguageIsTheOwnersElseTheInitialLanguage) {
    LanguageOwner app("FR");
    // The child has no language itself; the answer can only come from its parent.
    QWidget child(&app);
    EXPECT_EQ(_vrel_owner_language(&child), "FR");
    // Compares addresses, not contents: both calls must return a reference to the same table, so a
    // copy would fail here.
    EXPECT_EQ(&_vrel_error_texts(&child), &_vrel_error_texts_for_language("FR"));

    // From here on the preference file says IT. The three owners below yield no language: a null
    // pointer, a widget without a translating parent, and an owner with an empty code. Their owner
    // language stays empty while the error texts follow the file.
    write_file(VREL_REG_PATH / LANGUAGE_PREFERENCE_FILE, "IT");
    QWidget orphan;
    LanguageOwner starting("");
    for (const QObject* owner : {static_cast<const QObject*>(nullptr), static_cast<const QObject*>(&orphan),
                                 static_cast<const QObject*>(&starting)}) {
        EXPECT_EQ(_vrel_owner_language(owner), "");
        EXPECT_EQ(&_vrel_error_texts(owner), &_vrel_error_texts_for_language("IT"));
    }
}

TEST_F(FriendlyDialogsTest, APhotoUpToTheLimitOpensWithoutAsking) {
    LanguageOwner app("EN");
    EXPECT_TRUE(_vrel_confirm_large_image(&app, 10000, 5000));  // exactly 50,000,000 pixels
    EXPECT_TRUE(_vrel_confirm_large_image(&app, 640, 480));
    EXPECT_TRUE(fake->shown().empty());
}

TEST_F(FriendlyDialogsTest, ALargerPhotoAsksAYesNoQuestionInTheOwnersLanguage) {
    LanguageOwner app("DE");
    // The answers are used in the order queued, so the first call gets yes and the second no.
    fake->answer_next(true);
    fake->answer_next(false);

    // 10000 × 5150 is 51,500,000 pixels, above the limit of 50,000,000; the message below rounds
    // 51.5 up to 52 megapixels.
    EXPECT_TRUE(_vrel_confirm_large_image(&app, 10000, 5150));
    EXPECT_FALSE(_vrel_confirm_large_image(&app, 10000, 5150));

    ASSERT_EQ(fake->shown().size(), 2U);
    const auto& question = fake->last();
    EXPECT_EQ(question.kind, DialogKind::AskYesNo);
    EXPECT_EQ(question.parent, &app);
    EXPECT_EQ(question.title, "Sehr großes Bild");
    EXPECT_EQ(question.message,
              "Dieses Bild hat 52 Megapixel (10000 × 5150 Pixel).\n\n"
              "Die Verarbeitung kann sehr lange dauern oder wegen zu wenig Arbeitsspeicher fehlschlagen.\n\n"
              "Trotzdem fortfahren?");
}

TEST_F(FriendlyDialogsTest, WithoutAnOwnerTheQuestionFollowsThePreferenceFile) {
    write_file(VREL_REG_PATH / LANGUAGE_PREFERENCE_FILE, "ES");
    fake->answer_next(true);
    // 10001 × 5000 is 50,005,000 pixels, only 5,000 over the limit, so the question must already
    // appear.
    EXPECT_TRUE(_vrel_confirm_large_image(nullptr, 10001, 5000));
    EXPECT_EQ(fake->last().title, "Imagen muy grande");
}

TEST_F(FriendlyDialogsTest, AFailingQuestionOpensThePhotoWithoutAsking) {
    LanguageOwner app("EN");
    // 400,000,000 pixels is far over the limit, so the question is attempted and the queued
    // exception strikes. A question that cannot be shown counts as yes, so the photo still opens.
    fake->fail_next(std::make_exception_ptr(std::runtime_error("no display")));
    EXPECT_TRUE(_vrel_confirm_large_image(&app, 20000, 20000));
}

TEST(AllocationFailureTest, AFailedAllocationInAUiCallbackEndsInTheMemoryText) {
    AppEnvironment env;
    auto app = env.open_app();
    // Declared after the app, so it is destroyed first and leaves its parent's child list. In the
    // other order the parent would delete an object that lives on the stack.
    QPushButton button(app.get());
    // The guard turns the exception into a dialog before it can leave the slot and travel through
    // Qt's signal code.
    QObject::connect(&button, &QPushButton::clicked, &button,
                     guarded("allocate", [] { testing::fail_an_impossible_allocation(); }));

    button.click();

    ASSERT_EQ(env.dialogs().shown().size(), 1U);
    const auto& dialog = env.dialogs().last();
    EXPECT_EQ(dialog.kind, DialogKind::ShowError);
    EXPECT_EQ(dialog.title, app->_tr("program_error_title"));
    const auto& texts = _vrel_error_texts_for_language("EN");
    const std::string expected = std::string(texts.memory) + "\n\n" + std::string(texts.details);
    // The path is only known at run time, so just the text in front of the placeholder can be
    // compared.
    const auto path_field = expected.find("{path}");
    EXPECT_EQ(dialog.message.substr(0, path_field), expected.substr(0, path_field));
    // The last-error file holds the technical text: the failure trace naming the failure.
    const auto path = dialog.message.substr(path_field);
    // The path was taken as everything from the placeholder's position to the end of the message.
    // That works only while the placeholder closes the details text.
    const auto body = read_file(path);
    EXPECT_NE(body.find("Traceback (most recent call last)"), std::string::npos);
    EXPECT_NE(body.find("bad_alloc"), std::string::npos);
    EXPECT_EQ(fs::path(path).parent_path(), LOGS_DIRECTORY);
}

TEST(AllocationFailureTest, AFailedAllocationOnTheWorkerThreadEndsInTheMemoryText) {
    AppEnvironment env;
    auto app = env.open_app();
    // The failure as a worker thread hands it back to the UI thread.
    std::exception_ptr failure;
    // An exception that leaves a thread function terminates the process, so it is caught here and
    // carried out as an exception pointer.
    std::thread worker([&failure] {
        try {
            testing::fail_an_impossible_allocation();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Joining first makes the worker's write to the failure visible here without a lock.
    worker.join();
    ASSERT_TRUE(failure);

    // The photo is empty because a failed run has no result; the failure alone decides the
    // outcome.
    app->panel()._finish_denoise(Photo{}, failure);

    ASSERT_EQ(env.dialogs().shown().size(), 1U);
    const auto& dialog = env.dialogs().last();
    EXPECT_EQ(dialog.title, app->_tr("processing_failed_title"));
    const std::string memory(_vrel_error_texts_for_language("EN").memory);
    EXPECT_EQ(dialog.message.substr(0, memory.size()), memory);
}

}  // namespace
}  // namespace lumivane::testing
