/*
 * Feeds argument lists to parse_command_line inside the test process and checks which kind of
 * outcome comes back, with its options and its text. A single test body serves the whole table: it
 * compares the kind first and then only what that kind carries, the option values for a run and
 * the text for help, version and usage errors. The rows fix the rules of the parser, such as the
 * last value winning, unique prefixes standing for the full option, unknown words being skipped,
 * and the precedence between help and errors.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumivane {
namespace {

using Kind = ParseOutcome::Kind;

// A row may stop after kind. expected is then a default CommandLineOptions, so a run row without
// it demands that the compared options all kept their defaults. expected is read only for run rows
// and error_names only for usage_error rows.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    Kind kind;
    CommandLineOptions expected = {};
    const char* error_names = "";  // text the error line must contain
};

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, ParsesAsExpected) {
    const CommandLineCase& test = GetParam();
    const ParseOutcome outcome = parse_command_line(test.arguments);
    // Stops here on a wrong kind, since the branch below would compare fields that mean nothing
    // for the outcome actually returned. The text is printed because it holds the parser's error
    // message.
    ASSERT_EQ(outcome.kind, test.kind) << outcome.text;
    switch (test.kind) {
        case Kind::run:
            EXPECT_EQ(outcome.options.integrated, test.expected.integrated);
            EXPECT_EQ(outcome.options.owner_hwnd, test.expected.owner_hwnd);
            EXPECT_EQ(outcome.options.language, test.expected.language);
            EXPECT_EQ(outcome.options.input_path, test.expected.input_path);
            EXPECT_EQ(outcome.options.output_path, test.expected.output_path);
            EXPECT_TRUE(outcome.text.empty());
            break;
        case Kind::help:
            EXPECT_TRUE(outcome.text.starts_with("usage: lumivane")) << outcome.text;
            for (const char* option : {"--integrated", "--owner-hwnd", "--language", "--input", "--output"}) {
                EXPECT_NE(outcome.text.find(option), std::string::npos) << option;
            }
            break;
        case Kind::version:
            EXPECT_EQ(outcome.text, "lumivane " + std::string(program_version()) + "\n");
            EXPECT_FALSE(program_version().empty());
            break;
        case Kind::usage_error: {
            EXPECT_TRUE(outcome.text.starts_with("usage: lumivane")) << outcome.text;
            // The name is searched from the error line onwards. The usage text in front of it may
            // mention the same option, and a match there would prove nothing about the error.
            const std::size_t error_line = outcome.text.find("lumivane: error: ");
            ASSERT_NE(error_line, std::string::npos) << outcome.text;
            EXPECT_NE(outcome.text.find(test.error_names, error_line), std::string::npos) << outcome.text;
            break;
        }
    }
}

// The braces fill the members by position: integrated, owner_hwnd, language, input_path,
// output_path. The rows below do the same, so a member added in between shifts their values.
CommandLineOptions with_input(std::string path) {
    return {false, 0, "", std::move(path), ""};
}

// Some rows rest on fine points. "--in" fits both --integrated and --input, and "--o" both
// --owner-hwnd and --output, so neither is resolved. An ambiguous prefix is an error even after
// --help, while a bad value after -h is not reached. "--foo=--input" is one unknown word and does
// not start an --input option. In SignedAndZeroOwner "+9" must parse without error, then the later
// "0" wins, which equals the default. "-my photo.png" is taken as a value, but "--output" after
// "--input" is not.
const CommandLineCase COMMAND_LINE_CASES[] = {
    {"Empty", {}, Kind::run},
    {"AllOptionsNextArgumentForm",
     {"--integrated", "--owner-hwnd", "4242", "--language", "IT", "--input", "in.png", "--output", "out.png"},
     Kind::run,
     {true, 4242, "IT", "in.png", "out.png"}},
    {"EqualsFormInAnyOrder",
     {"--output=out.png", "--input=in.png", "--language=FR", "--owner-hwnd=77", "--integrated"},
     Kind::run,
     {true, 77, "FR", "in.png", "out.png"}},
    {"RepeatedOptionTakesLastValue",
     {"--language", "DE", "--input", "a.png", "--language=ES", "--input", "b.png"},
     Kind::run,
     {false, 0, "ES", "b.png", ""}},
    {"UniquePrefix",
     {"--lang", "FR", "--integ", "--ow=12", "--out", "x.png"},
     Kind::run,
     {true, 12, "FR", "", "x.png"}},
    {"UnknownArgumentsAndBareWordsIgnored", {"--foo", "bar", "/photos/cat.jpg"}, Kind::run},
    {"UnknownOptionWithValueIgnored",
     {"--foo=--input", "-x", "--input", "in.png"},
     Kind::run,
     with_input("in.png")},
    {"NegativeOwnerAccepted", {"--owner-hwnd", "-5"}, Kind::run, {false, -5, "", "", ""}},
    {"SignedAndZeroOwner", {"--owner-hwnd=+9", "--owner-hwnd", "0"}, Kind::run},
    {"ValueStartingWithDashAndBlank", {"--input", "-my photo.png"}, Kind::run, with_input("-my photo.png")},
    {"EmptyAttachedValue", {"--input=", "--output="}, Kind::run},
    {"LoneDashIsAValue", {"--input", "-"}, Kind::run, with_input("-")},
    {"NothingAfterDoubleDashIsRead", {"--", "--language", "xx", "--in"}, Kind::run},
    {"HelpLong", {"--help"}, Kind::help},
    {"HelpShort", {"-h", "--owner-hwnd", "abc"}, Kind::help},
    {"HelpPrefix", {"--he"}, Kind::help},
    {"HelpAfterOtherOptions", {"--input", "in.png", "--help"}, Kind::help},
    {"Version", {"--version"}, Kind::version},
    {"VersionPrefixAmongUnknownArguments", {"--bogus", "--vers", "photo.jpg"}, Kind::version},
    {"OwnerNotANumber", {"--owner-hwnd", "abc"}, Kind::usage_error, {}, "--owner-hwnd"},
    {"OwnerHexadecimal", {"--owner-hwnd", "0x1F"}, Kind::usage_error, {}, "--owner-hwnd"},
    {"OwnerFraction", {"--owner-hwnd=1.5"}, Kind::usage_error, {}, "--owner-hwnd"},
    {"OwnerTooLarge", {"--owner-hwnd", "99999999999999999999"}, Kind::usage_error, {}, "--owner-hwnd"},
    {"OwnerEmpty", {"--owner-hwnd="}, Kind::usage_error, {}, "--owner-hwnd"},
    {"LanguageLowerCase", {"--language", "de"}, Kind::usage_error, {}, "--language"},
    {"LanguageUnknown", {"--language=PT"}, Kind::usage_error, {}, "--language"},
    {"InputWithoutValueAtEnd", {"--input"}, Kind::usage_error, {}, "--input"},
    {"OptionIsNotTakenAsValue", {"--input", "--output", "x.png"}, Kind::usage_error, {}, "--input"},
    {"LanguageWithoutValue", {"--language", "--integrated"}, Kind::usage_error, {}, "--language"},
    {"AmbiguousIn", {"--in", "photo.png"}, Kind::usage_error, {}, "--in"},
    {"AmbiguousO", {"--o=3"}, Kind::usage_error, {}, "--o"},
    {"AmbiguousBeforeHelp", {"--help", "--in"}, Kind::usage_error, {}, "--in"},
    {"ErrorBeforeHelp", {"--owner-hwnd", "abc", "--help"}, Kind::usage_error, {}, "--owner-hwnd"},
    {"FlagWithValue", {"--integrated=yes"}, Kind::usage_error, {}, "--integrated"},
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTable, ::testing::ValuesIn(COMMAND_LINE_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace lumivane
