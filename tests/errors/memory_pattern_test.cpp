/*
 * Checks how an error message is recognised as a memory shortage or as one with an error report.
 * Each message in the table runs twice, once against the expected answer and once against
 * std::regex with VREL_MEMORY_PATTERN, so the function and the published pattern cannot drift
 * apart unnoticed. Separate tests cover the pattern's make-up, a very long message, the report
 * marker and a real failed allocation.
 */
#include "errors/memory_pattern.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/exception_text.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

struct PatternCase {
    const char* message;
    bool memory;
};

// The near misses mark the edges of the pattern: "bad" and "alloc" need one underscore or blank
// between them, and the pixel limit needs at least one digit followed by " pixels" in the plural.
const PatternCase PATTERN_CASES[] = {
    {"numpy.core._exceptions: Unable to allocate 3.2 GiB for an array", true},
    {"MemoryError", true},
    {"std::bad_alloc", true},
    {"bad alloc in tile buffer", true},
    {"BAD_ALLOC", true},
    {"badalloc", false},
    {"bad-alloc", false},
    {"CUDA failure 2: Out Of Memory", true},
    {"Not enough memory resources are available", true},
    {"insufficient memory for the operation", true},
    {"[ONNXRuntimeError] : 6 : RUNTIME_EXCEPTION : Failed to allocate memory for requested buffer of size "
     "123",
     true},
    {"BFCArena::AllocateRawInternal Failed to allocate memory", true},
    {"vips: error allocating 1024 bytes", true},
    {"Cannot allocate memory", true},
    {"DirectML: E_OUTOFMEMORY", true},
    {"DXGI error 887A0005 (device removed)", true},
    {"hresult 0x887a0006", true},
    {"887a0007", false},
    {"Decompression Bomb warning", true},
    {"Image size (200000000 pixels) exceeds limit of 178956970 pixels, could be decompression", true},
    {"exceeds limit of 5 pixels", true},
    {"exceeds limit of  pixels", false},
    {"exceeds limit of 12 pixel", false},
    {"exceeds limit of x12 pixels", false},
    {"Die Datei konnte nicht gespeichert werden: Zugriff verweigert", false},
    {"", false},
    {"Speicher voll", false},
    {"\xc3\x96ut of memory", false},  // "Öut": only ASCII letters fold
};

class MemoryPatternCases : public ::testing::TestWithParam<PatternCase> {};

TEST_P(MemoryPatternCases, MatchesAnywhereIgnoringCase) {
    EXPECT_EQ(_vrel_reports_memory_shortage(GetParam().message), GetParam().memory) << GetParam().message;
}

TEST_P(MemoryPatternCases, AgreesWithTheRegularExpression) {
    // Letter case is ignored here as the function must ignore it; the pattern itself is written in
    // small letters.
    const std::regex pattern(std::string(VREL_MEMORY_PATTERN), std::regex::ECMAScript | std::regex::icase);
    EXPECT_EQ(_vrel_reports_memory_shortage(GetParam().message),
              std::regex_search(GetParam().message, pattern))
        << GetParam().message;
}

INSTANTIATE_TEST_SUITE_P(Messages, MemoryPatternCases, ::testing::ValuesIn(PATTERN_CASES));

TEST(MemoryPattern, HasTheFourteenAlternativesInOrder) {
    const std::string pattern(VREL_MEMORY_PATTERN);
    // Starts at 1 because 13 bars separate 14 alternatives. The count holds only as long as no bar
    // stands inside a group, a character class or an escape.
    std::size_t alternatives = 1;
    for (char c : pattern) {
        alternatives += c == '|' ? 1 : 0;
    }
    EXPECT_EQ(alternatives, 14U);
    EXPECT_TRUE(pattern.starts_with("unable to allocate|memoryerror|bad[_ ]alloc|"));
    EXPECT_TRUE(pattern.ends_with("|decompression bomb|exceeds limit of \\d+ pixels"));
}

TEST(MemoryPattern, FindsTheMemoryTextAtTheEndOfAVeryLongMessage) {
    // After the insert the message is "exceeds limit of " and 200,000 digits, which matches only
    // once " pixels" follows. The search has to get through the whole run of digits, and a number
    // this long must not be converted to an integer on the way.
    std::string message(200000, '7');
    message.insert(0, "exceeds limit of ");
    EXPECT_FALSE(_vrel_reports_memory_shortage(message));
    message.append(" pixels");
    EXPECT_TRUE(_vrel_reports_memory_shortage(message));
}

// Unlike the memory signs, the marker is matched with its exact case, and it may stand anywhere in
// the message.
TEST(ErrorReportMarker, MatchesOnlyWithExactLetterCase) {
    EXPECT_TRUE(
        _vrel_holds_error_report("Worker failed\nTraceback (most recent call last):\n  File x\nValueError"));
    EXPECT_FALSE(_vrel_holds_error_report("traceback (most recent call last):"));
    EXPECT_FALSE(_vrel_holds_error_report("Traceback (most recent call first)"));
}

TEST(MemoryPattern, ARealAllocationFailureIsRecognised) {
    std::string text;
    try {
        testing::fail_an_impossible_allocation();
    } catch (...) {
        text = describe_exception(std::current_exception());
    }
    // Checks the described text first, so that a change in describe_exception shows up here and is
    // not mistaken for a fault in the pattern.
    EXPECT_NE(text.find("bad_alloc"), std::string::npos) << text;
    EXPECT_TRUE(_vrel_reports_memory_shortage(text)) << text;
}

}  // namespace
}  // namespace lumivane
