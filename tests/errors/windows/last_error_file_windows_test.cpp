// The last-error file in a logs folder outside the ANSI code page, named after the running program.

#include <gtest/gtest.h>

#include "base/utf8_text.h"
#include "errors/last_error_file.h"
#include "shell/paths.h"
#include "support/non_ansi_text.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

TEST(LastErrorFileOnWindows, IsNamedAfterTheProgramAndWrittenBelowAnAppdataOutsideTheAnsiCodePage) {
    testing::TemporaryDirectory temporary;
    const std::filesystem::path appdata = temporary / path_from_utf8(testing::NON_ANSI_FOLDER);
    // Set before the paths are computed, since they are derived from this variable.
    const testing::ScopedEnvironment variable("APPDATA", path_to_utf8(appdata));
    compute_appdata_paths();

    const auto written = _vrel_write_last_error("Fehler beim Öffnen", "Traceback 写真\nOSError: Ærø");

    ASSERT_TRUE(written.has_value());
    // The test creates none of these folders itself, so the write succeeds only if they are made
    // along the way.
    EXPECT_EQ(*written, appdata / "IN-VRELSOFT-TI" / "logs" / "errors_tests_last_error.txt");
    const std::string text = testing::read_file(*written);
    // Each line feed passed in must come out as a carriage return and line feed.
    EXPECT_NE(text.find("\r\nerrors_tests\r\nFehler beim Öffnen\r\n\r\nTraceback 写真\r\nOSError: Ærø\r\n"),
              std::string::npos)
        << text;
    // These globals outlive the test, but the temporary folder they point into does not.
    APPDATA_DIRECTORY.clear();
    LOGS_DIRECTORY.clear();
}

}  // namespace
}  // namespace lumivane
