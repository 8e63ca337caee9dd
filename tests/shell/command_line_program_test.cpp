#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace lumivane {
namespace {

// The built program ends before any window for help and for every usage error. It runs with a
// platform plugin that does not exist, so that an argument wrongly accepted ends at once where the
// toolkit starts, instead of opening a window that would wait for good; the time limit is a last
// resort against a hang.
struct ProgramCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* error_names;  // for status 2: what the error line must name
};

class CommandLineProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(CommandLineProgram, EndsWithStatusAndMessageOnTheRightStream) {
    const ProgramCase& test = GetParam();
    constexpr int TIME_LIMIT_MS = 60000;
    const testing::ProcessResult result =
        testing::run_program(testing::bin_directory() / "lumivane", test.arguments,
                             {"QT_QPA_PLATFORM=lumivane-no-window"}, TIME_LIMIT_MS);
    ASSERT_FALSE(result.timed_out) << "the program opened a window";
    EXPECT_EQ(result.exit_status, test.status) << result.standard_error;
    if (test.status == 0) {
        EXPECT_TRUE(result.standard_output.starts_with("usage: ")) << result.standard_output;
        EXPECT_EQ(result.standard_error, "");
    } else {
        EXPECT_EQ(result.standard_output, "");
        EXPECT_TRUE(result.standard_error.starts_with("usage: ")) << result.standard_error;
        EXPECT_NE(result.standard_error.find(test.error_names), std::string::npos) << result.standard_error;
    }
}

const ProgramCase PROGRAM_CASES[] = {
    {"Help", {"--help"}, 0, ""},
    {"ShortHelpAmongUnknownWords", {"--foo", "bar", "-h"}, 0, ""},
    {"OwnerNotANumber", {"--owner-hwnd", "abc"}, 2, "--owner-hwnd"},
    {"OwnerHexadecimal", {"--owner-hwnd", "0x1F"}, 2, "--owner-hwnd"},
    {"LanguageLowerCase", {"--language", "de"}, 2, "--language"},
    {"InputWithoutValue", {"--input"}, 2, "--input"},
    {"AmbiguousPrefix", {"--in", "photo.png"}, 2, "--in"},
};

// --version prints the CMake project's version and ends before any window; unknown words around it
// are ignored as ever.
TEST(CommandLineProgramVersion, PrintsTheProjectVersionAndEnds) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"--version"}, {"--foo", "--version", "bar"}}) {
        const testing::ProcessResult result = testing::run_program(testing::bin_directory() / "lumivane",
                                                                   arguments, {"QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(result.exit_status, 0) << result.standard_error;
        EXPECT_EQ(result.standard_output, "lumivane " LUMIVANE_PROJECT_VERSION "\n");
        EXPECT_EQ(result.standard_error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineProgram, ::testing::ValuesIn(PROGRAM_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace lumivane
