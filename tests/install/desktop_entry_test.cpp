// The desktop's view of the program: the desktop entry's image types and command, and the batch
// tool's shell completion, checked against the program's own tables and command lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/denoise_arguments.h"
#include "imaging/image_formats.h"
#include "shell/command_line.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

const fs::path LINUX_RESOURCES = testing::source_directory() / "resources" / "linux";
// Where shared-mime-info (Debian: shared-mime-info) keeps its file names.
const fs::path MIME_GLOBS = "/usr/share/mime/globs2";

// The keys of the desktop entry's main group.
std::map<std::string, std::string> desktop_entry() {
    // If the file can't be opened, the loop reads nothing and the map stays empty. Looking up a
    // key then gives an empty string, which makes the tests below fail instead of crash.
    std::ifstream file(LINUX_RESOURCES / (std::string(LUMIVANE_APP_ID) + ".desktop"));
    std::map<std::string, std::string> keys;
    bool in_main_group = false;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("[")) {
            // Every header line sets the flag anew, so the keys of a later group, such as an
            // action with its own Exec, can't overwrite those of the main group.
            in_main_group = line == "[Desktop Entry]";
        } else if (in_main_group && !line.starts_with("#") && line.find('=') != std::string::npos) {
            // Only the first equals sign separates key and value, so a value may contain more of
            // them: "A=b=c" gives key "A" and value "b=c". Blanks are not trimmed, and a repeated
            // key keeps its last value.
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return keys;
}

// Returns a set, so order and duplicates don't count when lists are compared. Empty parts are
// dropped: "a;;b;" gives {a, b}.
std::set<std::string> split(const std::string& text, char separator) {
    std::set<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) {
        if (!part.empty()) {
            parts.insert(part);
        }
    }
    return parts;
}

// The image types that shared-mime-info gives a file name with this extension (".png").
std::set<std::string> image_types_of(std::string_view extension) {
    // The database is read from the start for each extension. If it can't be read, the result is
    // an empty set.
    std::ifstream globs(MIME_GLOBS);
    std::set<std::string> types;
    for (std::string line; std::getline(globs, line);) {
        // weight:type:glob[:flags]
        const std::vector<std::string> fields = [&] {
            // Positions matter here, so the fields go into a vector and empty ones are kept,
            // unlike in split(): "50:image/png:*.png" gives "50", "image/png" and "*.png".
            std::vector<std::string> parts;
            std::istringstream stream(line);
            for (std::string part; std::getline(stream, part, ':');) {
                parts.push_back(part);
            }
            return parts;
        }();
        // The size check comes first because shorter lines have no fields[2]. The glob must match
        // exactly, including case: ".png" finds "*.png" only. Several types may share one
        // extension and all of them are collected, while types outside image/ are left out.
        if (fields.size() >= 3 && fields[2] == "*" + std::string(extension) &&
            fields[1].starts_with("image/")) {
            types.insert(fields[1]);
        }
    }
    return types;
}

TEST(DesktopEntry, OffersExactlyTheImageTypesThatTheProgramReads) {
    // The expected types come from the installed database, so without it there is nothing to
    // compare with and the test is skipped.
    if (!fs::exists(MIME_GLOBS)) {
        GTEST_SKIP() << "no shared-mime-info database at " << MIME_GLOBS;
    }
    std::set<std::string> read_types;
    for (const ImageFormat& format : IMAGE_FORMATS) {
        for (const std::string_view extension : extensions_of(format)) {
            const std::set<std::string> types = image_types_of(extension);
            EXPECT_FALSE(types.empty()) << extension << " has no image type";
            read_types.insert(types.begin(), types.end());
        }
    }
    // Comparing sets for equality checks both directions: a type missing from the entry fails, and
    // so does an extra one that no extension of the program leads to.
    EXPECT_EQ(split(desktop_entry()["MimeType"], ';'), read_types);
}

TEST(DesktopEntry, OpensTheGivenPhotoAndStartsWithoutOne) {
    const std::string exec = desktop_entry()["Exec"];
    // Without the placeholder no photo could reach the command line, and the loop below would run
    // the same words for every case.
    ASSERT_NE(exec.find("%f"), std::string::npos) << exec;
    const struct {
        const char* what;
        std::string photo;  // empty: started from the menu, without a file
    } cases[] = {
        {"from the menu", ""},
        {"a photo", "/home/anna/Bilder/Urlaub 2024/IMG_0042.JPG"},
        {"a name that begins with a dash", "/tmp/-x.png"},
        {"a name with an equals sign", "/tmp/a=b.webp"},
    };
    for (const auto& c : cases) {
        // The desktop puts the file where %f stands, or nothing, and splits the line at blanks
        // outside the file's name.
        std::vector<std::string> words;
        // The line is split before the path is put in, so the blank in "Urlaub 2024" stays inside
        // one word.
        std::istringstream stream(exec);
        for (std::string word; stream >> word;) {
            const std::size_t field = word.find("%f");
            if (field != std::string::npos) {
                word.replace(field, 2, c.photo);
            }
            // Started from the menu, a word that is only %f becomes empty. It is dropped, so the
            // parser sees no argument rather than an empty one.
            if (!word.empty()) {
                words.push_back(word);
            }
        }
        ASSERT_EQ(words.front(), "lumivane") << exec;
        // The first word is the command itself; the parser gets only what follows it.
        const ParseOutcome outcome = parse_command_line({words.begin() + 1, words.end()});
        EXPECT_EQ(outcome.kind, ParseOutcome::Kind::run) << c.what << ": " << outcome.text;
        EXPECT_EQ(outcome.options.input_path, c.photo) << c.what;
    }
}

// The bash completion of lumivane-denoise.
std::string completion() {
    return testing::read_file(LINUX_RESOURCES / "lumivane-denoise.bash-completion");
}

// Collects what the first capture group matched, so a pattern passed here needs at least one
// group. Repeated matches count once.
std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
         ++it) {
        found.insert((*it)[1].str());
    }
    return found;
}

TEST(ShellCompletion, CompletesEveryOptionOfTheHelpAndEveryPhotoExtension) {
    const std::string script = completion();
    // Two dashes must be followed by a small letter, so a bare "--" and short options such as "-x"
    // are not compared.
    const std::regex option(R"((--[a-z][a-z-]*))");
    const std::size_t word_list = script.find("compgen -W '--");
    ASSERT_NE(word_list, std::string::npos);
    // The opening quote is the twelfth character of the search text, so looking from word_list +
    // 12 finds the closing one. The cut still begins with "compgen -W", which the option pattern
    // doesn't match.
    const std::string offered = script.substr(word_list, script.find('\'', word_list + 12) - word_list);
    EXPECT_EQ(matches(offered, option), matches(denoise_help_text("models", "shipped.onnx"), option));

    std::set<std::string> extensions;
    for (const ImageFormat& format : IMAGE_FORMATS) {
        for (const std::string_view extension : extensions_of(format)) {
            // The program's table writes ".png" where the completion lists "png", so the first
            // character is cut off.
            extensions.insert(std::string(extension.substr(1)));
        }
    }
    const std::size_t photos = script.find("_filedir '@(");
    ASSERT_NE(photos, std::string::npos);
    // The search text is 12 characters long, so the list starts right behind its bracket. In
    // "_filedir '@(png|jpg)'" the closing bracket is at 19, and 19 - 0 - 12 = 7 characters give
    // "png|jpg".
    const std::string listed = script.substr(photos + 12, script.find(')', photos) - photos - 12);
    EXPECT_EQ(split(listed, '|'), extensions);
}

}  // namespace
}  // namespace lumivane
