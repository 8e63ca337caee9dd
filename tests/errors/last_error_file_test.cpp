/*
 * Checks the file that records the most recent failure. _vrel_write_last_error writes time,
 * program name, title, an empty line and the message, all with CRLF line ends, and returns the
 * path, or nothing if folder or file cannot be made. Most tests pass a target with their own
 * folder and a fixed clock, so the bytes can be compared exactly. The last one uses the default
 * target and has to redirect the global LOGS_DIRECTORY for it.
 */
#include "errors/last_error_file.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/utf8_text.h"
#include "shell/paths.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using testing::read_file;
using testing::TemporaryDirectory;
using testing::write_file;

// Gives 2026-12-16 07:05:09, as tm_mon counts from 0 and 11 is December.
std::tm fixed_time() {
    std::tm moment{};
    moment.tm_year = 2026 - 1900;
    moment.tm_mon = 11;
    moment.tm_mday = 16;
    moment.tm_hour = 7;
    moment.tm_min = 5;
    moment.tm_sec = 9;
    return moment;
}

LastErrorTarget target_in(const std::filesystem::path& folder) {
    return LastErrorTarget{folder, "lumivane", fixed_time};
}

// Counts the bytes that begin a character. In UTF-8 every continuation byte has the form 10xxxxxx,
// which the mask C0 reduces to 80, so the three bytes of "語" count once. Expects valid UTF-8.
std::size_t count_code_points(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    }
    return count;
}

TEST(LastErrorFile, IsWrittenByteForByte) {
    TemporaryDirectory temporary;
    const auto folder = temporary / "IN-VRELSOFT-TI" / "logs";
    const auto path = _vrel_write_last_error(
        "Verarbeitung fehlgeschlagen",
        "Die Verarbeitung ist fehlgeschlagen:\nTraceback (most recent call last):\n  tile 4\nstd::bad_alloc",
        target_in(folder));
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, folder / "lumivane_last_error.txt");
    EXPECT_TRUE(path->is_absolute());
    EXPECT_EQ(read_file(*path),
              "2026-12-16 07:05:09\r\n"
              "lumivane\r\n"
              "Verarbeitung fehlgeschlagen\r\n"
              "\r\n"
              "Die Verarbeitung ist fehlgeschlagen:\r\n"
              "Traceback (most recent call last):\r\n"
              "  tile 4\r\n"
              "std::bad_alloc\r\n");
}

TEST(LastErrorFile, IsReplacedOnEveryWrite) {
    TemporaryDirectory temporary;
    // The first message is far longer than the second, so any part of it left behind by an
    // overwrite in place would show at the end of the file.
    ASSERT_TRUE(_vrel_write_last_error("first", std::string(5000, 'x'), target_in(temporary.path())));
    const auto path = _vrel_write_last_error("second", "short", target_in(temporary.path()));
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(read_file(*path), "2026-12-16 07:05:09\r\nlumivane\r\nsecond\r\n\r\nshort\r\n");
}

TEST(LastErrorFile, KeepsTheLastSixThousandCodePointsOfAnyScript) {
    // 100,000 characters mixing two-, three- and four-byte sequences with line feeds.
    const std::string_view pieces[] = {"Ж", "語", "😀", "\n", "ש"};
    std::string text;
    for (std::size_t i = 0; i < 100000; ++i) {
        text.append(pieces[i % std::size(pieces)]);
    }
    ASSERT_EQ(count_code_points(text), 100000U);

    TemporaryDirectory temporary;
    const auto path = _vrel_write_last_error("Programmfehler", text, target_in(temporary.path()));
    ASSERT_TRUE(path.has_value());
    const std::string bytes = read_file(*path);
    ASSERT_TRUE(is_valid_utf8(bytes));

    const std::string header = "2026-12-16 07:05:09\r\nlumivane\r\nProgrammfehler\r\n\r\n";
    ASSERT_TRUE(bytes.starts_with(header));
    ASSERT_TRUE(bytes.ends_with("\r\n"));
    // Cuts off the header and the final CRLF, which is the 2, leaving only the message part.
    std::string kept = bytes.substr(header.size(), bytes.size() - header.size() - 2);
    std::string unix_kept;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Undoes the line end conversion, because the limit applies to the message before it. One
        // character in five is a line feed, so 6,000 kept characters hold 1,200 of them and the
        // file has 1,200 more for the carriage returns.
        if (!(kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n')) {
            unix_kept.push_back(kept[i]);
        }
    }
    EXPECT_EQ(count_code_points(unix_kept), VREL_LAST_ERROR_MAX_CHARACTERS);
    // Together with the count above this proves that the kept part is the end of the message, with
    // no character cut in the middle.
    EXPECT_TRUE(text.ends_with(unix_kept));
    // 100,000 - 6,000 = 94,000 is a multiple of the five pieces, so the kept text starts with the first one.
    EXPECT_TRUE(unix_kept.starts_with("Ж語😀\nש"));
}

struct TailCase {
    const char* text;
    std::size_t max_characters;
    const char* expected;
};

// A limit beyond the length returns the text whole, and a limit of 0 returns nothing. "a😀" with 1
// keeps all four bytes of the emoji, and a line feed counts as a character like any other.
const TailCase TAIL_CASES[] = {
    {"", 3, ""},    {"abc", 5, "abc"}, {"abc", 2, "bc"}, {"äöü", 2, "öü"},
    {"a😀", 1, "😀"}, {"😀語", 1, "語"},  {"abc", 0, ""},   {"x\ny", 2, "\ny"},
};

TEST(LastErrorFile, TailCountsCodePointsNotBytes) {
    for (const TailCase& c : TAIL_CASES) {
        EXPECT_EQ(last_code_points(c.text, c.max_characters), c.expected)
            << c.text << " / " << c.max_characters;
    }
}

TEST(LastErrorFile, FolderThatCannotBeCreatedGivesNothing) {
    TemporaryDirectory temporary;
    write_file(temporary / "IN-VRELSOFT-TI", "a file where the folder should be");
    EXPECT_FALSE(_vrel_write_last_error("title", "text", target_in(temporary / "IN-VRELSOFT-TI" / "logs")));
}

TEST(LastErrorFile, FileThatCannotBeWrittenGivesNothing) {
    TemporaryDirectory temporary;
    // A folder that already has the file's name lets the logs folder exist while opening the file
    // for writing fails.
    std::filesystem::create_directories(temporary / "lumivane_last_error.txt");
    EXPECT_FALSE(_vrel_write_last_error("title", "text", target_in(temporary.path())));
}

TEST(LastErrorFile, ProgramNameIsTheExecutablesStem) {
    // This is the name of the test executable, so renaming that build target means changing it
    // here and in the last test.
    EXPECT_EQ(_vrel_app_name(), "errors_tests");
}

TEST(LastErrorFile, ProgramTargetIsTheLogsFolderWithTheLocalTime) {
    TemporaryDirectory temporary;
    const auto previous_logs = LOGS_DIRECTORY;
    LOGS_DIRECTORY = temporary / "IN-VRELSOFT-TI" / "logs";
    const auto path = _vrel_write_last_error("Programmfehler", "boom");
    // Restored before the first ASSERT, which leaves the test at once on failure and would
    // otherwise let later tests write to a deleted folder.
    LOGS_DIRECTORY = previous_logs;

    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, temporary / "IN-VRELSOFT-TI" / "logs" / "errors_tests_last_error.txt");
    // The real clock is used here, so only the shape of the time can be checked, while the other
    // lines have to match exactly.
    const std::regex expected(
        R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\r\nerrors_tests\r\nProgrammfehler\r\n\r\nboom\r\n)");
    EXPECT_TRUE(std::regex_match(read_file(*path), expected)) << read_file(*path);
}

}  // namespace
}  // namespace lumivane
