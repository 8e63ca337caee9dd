/*
 * Checks how a language code becomes a help page to open. The code is first looked up in a table,
 * with English as the fallback, and the entry found is either a web address or a file name. A file
 * name is resolved against a base directory and must lead to an existing file, or a LumivaneError
 * is thrown.
 */
#include "workspace/help_target.h"

#include <gtest/gtest.h>

#include "base/lumivane_error.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using lumivane::testing::TemporaryDirectory;
using lumivane::testing::write_file;

TEST(HelpTarget, EachLanguageHasItsPageAndUnknownOnesFallBackToEnglish) {
    const struct {
        std::string_view language;
        std::string target;
    } cases[] = {{"DE", "de.html"}, {"EN", "en.html"}, {"ES", "es.html"},
                 {"FR", "fr.html"}, {"IT", "it.html"}, {"NL", "en.html"}};
    for (const auto& c : cases) {
        EXPECT_EQ(help_target_for(c.language), c.target) << c.language;
    }
}

TEST(HelpTarget, BlanksAreRemovedAndAMissingEnglishEntryGivesNothing) {
    const HelpTable padded = {
        {{"DE", "  https://example.org/hilfe \t"}, {"EN", ""}, {"ES", ""}, {"FR", ""}, {"IT", ""}}};
    EXPECT_EQ(help_target_for("DE", padded), "https://example.org/hilfe");
    // The empty Italian entry falls back to English, which is empty as well, so the answer is an
    // empty string and not an error.
    EXPECT_EQ(help_target_for("IT", padded), "");
}

TEST(HelpTarget, WebAddressesAreRecognisedInAnyCase) {
    EXPECT_TRUE(is_web_address("https://example.org"));
    EXPECT_TRUE(is_web_address("HTTP://example.org"));
    EXPECT_FALSE(is_web_address("ftp://example.org"));
    // Beginning with "http" is not enough: this is a plain file name.
    EXPECT_FALSE(is_web_address("http.html"));
}

TEST(HelpTarget, RelativeFilesAreResolvedFromTheBaseDirectory) {
    TemporaryDirectory base;
    write_file(base.path() / "it.html", "<html></html>");
    EXPECT_EQ(resolve_help_file("it.html", base.path()), std::filesystem::canonical(base.path() / "it.html"));
    // The folder "sub" does not exist, so the path must be simplified without requiring each of
    // its parts to be there.
    EXPECT_EQ(resolve_help_file("./sub/../it.html", base.path()),
              std::filesystem::canonical(base.path() / "it.html"));
}

TEST(HelpTarget, AMissingFileNamesTheResolvedPathInGerman) {
    TemporaryDirectory base;
    // canonical would throw for a file that does not exist; weakly_canonical resolves the part
    // that does.
    const auto expected = std::filesystem::weakly_canonical(base.path() / "it.html");
    try {
        resolve_help_file("it.html", base.path());
        // Without this the test would pass when nothing is thrown.
        FAIL() << "a missing help file must fail";
    } catch (const LumivaneError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Die lokale Hilfedatei wurde nicht gefunden:\n" + expected.string());
    }
}

TEST(HelpTarget, AFolderIsNoHelpFile) {
    TemporaryDirectory base;
    // The name exists but belongs to a directory, so checking for existence alone would not do.
    std::filesystem::create_directories(base.path() / "de.html");
    EXPECT_THROW(resolve_help_file("de.html", base.path()), LumivaneError);
}

}  // namespace
}  // namespace lumivane
