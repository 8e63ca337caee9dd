/*
 * Checks when a dialog message is replaced by a friendly one, and what is written to disk at that
 * moment. Each test builds a context from a language, a callback, the catalogs and a log target in
 * a temporary folder, then calls _vrel_friendly_message. An empty result means that the caller's
 * message stays and no log is written. Otherwise the text is a memory or generic body plus a line
 * with the path of the last error file, which holds the original title and message.
 */
#include "errors/friendly_message.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>

#include "base/exception_text.h"
#include "base/utf8_text.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using testing::read_file;
using testing::TemporaryDirectory;
using testing::write_file;

// The save title is here so that "Saving failed" is a known title that still does not count as a
// failure. Display texts such as "Program error" are recognised only through these catalogs.
const nlohmann::ordered_json CATALOGS = nlohmann::ordered_json::parse(R"({
    "DE": {"processing_failed_title": "Verarbeitung fehlgeschlagen", "program_error_title": "Programmfehler",
           "save_failed_title": "Speichern fehlgeschlagen"},
    "EN": {"processing_failed_title": "Processing failed", "program_error_title": "Program error",
           "save_failed_title": "Saving failed"}
})");

// Stands in for the clock. tm_year counts from 1900 and tm_mon from 0, so this is 2026-01-02
// 03:04:05; the single digits show that every part is padded with a zero.
std::tm fixed_time() {
    std::tm moment{};
    moment.tm_year = 2026 - 1900;
    moment.tm_mon = 0;
    moment.tm_mday = 2;
    moment.tm_hour = 3;
    moment.tm_min = 4;
    moment.tm_sec = 5;
    return moment;
}

class FriendlyMessage : public ::testing::Test {
  protected:
    // The lambda keeps its own copy of initial_language, because the context outlives this call.
    // The catalogs are passed by address, which is fine for a constant that lives as long as the
    // program.
    FriendlyMessageContext context(std::string owner_language, std::string initial_language = "EN") const {
        return FriendlyMessageContext{
            std::move(owner_language),
            [initial_language] { return initial_language; },
            &CATALOGS,
            LastErrorTarget{logs_folder(), "lumivane", fixed_time},
        };
    }
    // Only names the path and does not create it, so a test can tell from its existence if
    // anything was logged.
    std::filesystem::path logs_folder() const { return temporary_ / "IN-VRELSOFT-TI" / "logs"; }
    std::filesystem::path last_error_path() const { return logs_folder() / "lumivane_last_error.txt"; }
    std::string details_line(std::string_view language) const {
        return fill_details(_vrel_error_texts_for_language(language).details);
    }
    // The 6 is the length of "{path}". A text without the placeholder would make replace throw
    // std::out_of_range, since find then returns npos.
    std::string fill_details(std::string_view details) const {
        std::string line(details);
        line.replace(line.find("{path}"), 6, path_to_utf8(last_error_path()));
        return line;
    }

    TemporaryDirectory temporary_;
};

// Turns "a\nb" into "a\r\nb", the form in which the log stores a message. Meant for input with
// bare line feeds: an existing "\r\n" would come out as "\r\r\n".
std::string with_crlf(std::string_view text) {
    std::string converted;
    for (char c : text) {
        converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return converted;
}

// The expected outcome: none stands for an empty result, the other two for the body the text
// begins with.
enum class Body { none, memory, generic };

struct MessageCase {
    const char* name;
    std::string owner_language;
    std::string initial_language;
    std::string title;
    std::string message;
    Body body;
    // Language expected in the result, which differs from both inputs when the owner's is unknown.
    // Empty for Body::none, where it is not read.
    std::string_view language;
};

// Signs of a memory shortage win over everything else: "Processing failed" with "Out Of Memory"
// gives the memory text, and they count even under a save title. Without them a failure title or a
// report marker in the message gives the generic text. If none of the three applies, the message
// is left alone.
const MessageCase MESSAGE_CASES[] = {
    {"ProcessingFailureKey", "EN", "EN", "processing_failed_title", "Model session could not be created",
     Body::generic, "EN"},
    {"ProcessingFailureOutOfMemory", "EN", "EN", "Processing failed", "CUDA error: Out Of Memory",
     Body::memory, "EN"},
    {"CallbackFailureWithReport", "FR", "EN", "Programmfehler",
     "Traceback (most recent call last):\n  in _render_canvas\nstd::out_of_range: index", Body::generic,
     "FR"},
    {"SaveFailurePlain", "EN", "EN", "Saving failed", "Permission denied: /photos/out.png", Body::none, ""},
    {"SaveFailureNotEnoughMemory", "DE", "EN", "Speichern fehlgeschlagen",
     "Die Datei konnte nicht gespeichert werden: not enough memory", Body::memory, "DE"},
    {"GermanFailureTitleInEnglishProgram", "EN", "DE", "Verarbeitung fehlgeschlagen", "session lost",
     Body::generic, "EN"},
    {"NoOwnerUsesTheInitialLanguage", "", "IT", "program_error_title", "boom", Body::generic, "IT"},
    {"NoOwnerMemoryInItalian", "", "IT", "Saving failed", "std::bad_alloc", Body::memory, "IT"},
    {"UnknownOwnerLanguageGivesEnglish", "PT", "DE", "program_error_title", "boom", Body::generic, "EN"},
    {"ReportUnderAPlainTitle", "ES", "EN", "Opening failed",
     "Traceback (most recent call last):\nOSError: broken", Body::generic, "ES"},
    {"ReportMarkerInLowerCaseIsNoReport", "EN", "EN", "Opening failed",
     "traceback (most recent call last):", Body::none, ""},
    {"WarningAboutBadallocWithoutSeparator", "EN", "EN", "Opening failed", "badalloc", Body::none, ""},
    {"BadAllocWithBlank", "EN", "EN", "Opening failed", "bad alloc", Body::memory, "EN"},
    {"PixelLimit", "EN", "EN", "Opening failed", "Image size exceeds limit of 89478485 pixels", Body::memory,
     "EN"},
    {"EmptyTitleAndMessage", "EN", "EN", "", "", Body::none, ""},
    {"FailureTitleWithEmptyMessage", "EN", "EN", "program_error_title", "", Body::generic, "EN"},
};

// Takes the parameter through WithParamInterface because FriendlyMessage already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class FriendlyMessageCases : public FriendlyMessage, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(FriendlyMessageCases, ReplacesOnlyFailuresMemoryAndReports) {
    const MessageCase& c = GetParam();
    const auto text =
        _vrel_friendly_message(c.title, c.message, context(c.owner_language, c.initial_language));
    if (c.body == Body::none) {
        EXPECT_FALSE(text.has_value());
        EXPECT_FALSE(std::filesystem::exists(logs_folder())) << "no file is written for an unchanged message";
        return;
    }
    ASSERT_TRUE(text.has_value());
    const VrelErrorTexts& texts = _vrel_error_texts_for_language(c.language);
    const std::string_view body = c.body == Body::memory ? texts.memory : texts.generic;
    EXPECT_EQ(*text, std::string(body) + "\n\n" + details_line(c.language));
    // The log keeps title and message as they were passed in, whatever language the dialog uses.
    // With an empty message the file ends in "\r\n\r\n\r\n": the title's line end, the empty line
    // and the end of the empty message.
    EXPECT_EQ(read_file(last_error_path()),
              "2026-01-02 03:04:05\r\nlumivane\r\n" + c.title + "\r\n\r\n" + with_crlf(c.message) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, FriendlyMessageCases, ::testing::ValuesIn(MESSAGE_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Spells the whole text out instead of building it from the table, so a mistake in how the parts
// are joined cannot hide in a helper.
TEST_F(FriendlyMessage, ProcessingFailureReadsInFull) {
    const auto text = _vrel_friendly_message(
        "Processing failed", "The image could not be processed:\nsession failed", context("EN"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text,
              "The AI could not process this image.\n\nIt may be too large for the available memory. Please "
              "try a smaller or different image.\n\nDetails for support:\n" +
                  path_to_utf8(last_error_path()));
}

TEST_F(FriendlyMessage, LogsFolderThatCannotBeCreatedLeavesOutTheDetails) {
    // A plain file takes the name of the parent folder, so creating the logs folder below it must
    // fail.
    write_file(temporary_ / "IN-VRELSOFT-TI", "a file in the way of the logs folder");
    const auto text = _vrel_friendly_message("program_error_title",
                                             "Traceback (most recent call last):\nboom", context("EN"));
    ASSERT_TRUE(text.has_value());
    // Without a log there is no path to show, so the body stands alone, with no empty line or
    // details after it.
    EXPECT_EQ(*text, _vrel_error_texts_for_language("EN").generic);
}

// With a null catalogs pointer the key is still recognised, but its display text is not. The
// message "x" holds neither a memory sign nor a report, so the title alone decides.
TEST_F(FriendlyMessage, NoCatalogsStillKnowsTheKeys) {
    FriendlyMessageContext without_catalogs = context("EN");
    without_catalogs.catalogs = nullptr;
    EXPECT_TRUE(_vrel_friendly_message("processing_failed_title", "x", without_catalogs).has_value());
    EXPECT_FALSE(_vrel_friendly_message("Processing failed", "x", without_catalogs).has_value());
}

TEST_F(FriendlyMessage, RealAllocationFailureEndsInTheMemoryText) {
    std::string failure;
    try {
        testing::fail_an_impossible_allocation();
    } catch (...) {
        // Has to run inside the handler, since std::current_exception returns null once the
        // handler has been left.
        failure = describe_exception(std::current_exception());
    }
    ASSERT_FALSE(failure.empty()) << "the allocation unexpectedly succeeded";
    const auto text = _vrel_friendly_message("Processing failed",
                                             "The image could not be processed:\n" + failure, context("DE"));
    ASSERT_TRUE(text.has_value());
    // Only the beginning is compared, because the details line with the temporary path follows.
    EXPECT_TRUE(text->starts_with(_vrel_error_texts_for_language("DE").memory)) << *text;
}

}  // namespace
}  // namespace lumivane
