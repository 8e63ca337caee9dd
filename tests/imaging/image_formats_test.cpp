/*
 * Checks the table IMAGE_FORMATS and the functions that answer questions about formats. The
 * expected rows, loaders and extensions are written out here, so a change to them has to be made
 * in both places. The last test goes the other way: it cuts lists out of the README's sentences
 * and compares them with the names that the table gives for the same question. Those comparisons
 * include the order, so table and README have to list the formats alike.
 */
#include "imaging/image_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace lumivane {
namespace {

// Takes a plain function pointer, so the lambdas passed to it cannot capture anything. The names
// keep the table's order.
std::vector<std::string> names_where(bool (*wanted)(const ImageFormat&)) {
    std::vector<std::string> names;
    for (const ImageFormat& format : IMAGE_FORMATS) {
        if (wanted(format)) {
            names.emplace_back(format.name);
        }
    }
    return names;
}

// The items of the list that follows `lead` in the text up to `end`: "a, b or c" or "a|b|c".
std::vector<std::string> listed_after(const std::string& text, const std::string& lead, char end) {
    const std::size_t begin = text.find(lead);
    if (begin == std::string::npos) {
        // Records a failure without throwing, so the caller's other lists are still compared.
        ADD_FAILURE() << "the README no longer says \"" << lead << "\"";
        return {};
    }
    std::string list =
        text.substr(begin + lead.size(), text.find(end, begin + lead.size()) - begin - lead.size());
    // Each separator becomes a line break, so that one split serves both styles: "a, b or c" turns
    // into a, b and c on three lines. The text must therefore hold no line breaks of its own,
    // which the caller ensures.
    for (const std::string_view separator : {" or ", ", ", "|"}) {
        for (std::size_t at = list.find(separator); at != std::string::npos; at = list.find(separator)) {
            list.replace(at, separator.size(), "\n");
        }
    }
    std::vector<std::string> items;
    // With "a\nbc" the first item ends at 1, the next starts at 2 and ends at 4, the list's size,
    // and 5 ends the loop. An empty list gives one empty item, which differs from no items.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t stop = std::min(list.find('\n', at), list.size());
        items.push_back(list.substr(at, stop - at));
        at = stop + 1;
    }
    return items;
}

TEST(ImageFormats, OpenDialogOffersItsFourFormats) {
    const std::vector<FilePatternRow> rows = supported_file_patterns();
    // BMP appears among the patterns of the first row but has no row of its own.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"filetype_images", "*.png *.jpg *.jpeg *.webp *.bmp"},
        {"PNG", "*.png"},
        {"JPEG", "*.jpg *.jpeg"},
        {"WebP", "*.webp"},
        {"filetype_all", "*.*"},
    };
    // The loop indexes both lists with the same number, so a difference in length has to end the
    // test.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, expected[i].first);
        EXPECT_EQ(rows[i].patterns, expected[i].second);
    }
}

// The names must match in full: "VipsForeignLoadPng" is refused although the name with "Source" at
// its end is accepted.
TEST(ImageFormats, ReaderAcceptsThePhotoLoadersOnly) {
    for (const char* loader :
         {"VipsForeignLoadPngSource", "VipsForeignLoadJpegSource", "VipsForeignLoadWebpSource",
          "VipsForeignLoadTiffSource", "VipsForeignLoadNsgifSource", "VipsForeignLoadHeifSource",
          "VipsForeignLoadJxlSource", "VipsForeignLoadJp2kSource", "VipsForeignLoadPpmSource"}) {
        EXPECT_TRUE(is_photo_loader(loader)) << loader;
    }
    for (const char* loader :
         {"", "VipsForeignLoadSvgSource", "VipsForeignLoadPdfSource", "VipsForeignLoadCsvSource",
          "VipsForeignLoadMatrixSource", "VipsForeignLoadVipsSource", "VipsForeignLoadPng"}) {
        EXPECT_FALSE(is_photo_loader(loader)) << loader;
    }
}

// A file name is judged by the last extension of its last component, in any case: "dir.png/a.TIFF"
// is a TIFF and "a.png.heic" is nothing the tool writes. ".png" is a name without an extension.
TEST(ImageFormats, BatchToolWritesByNameAndByFormatName) {
    struct Case {
        const char* name;
        std::optional<SaveFormat> format;
    };
    for (const Case& c :
         {Case{"a.png", SaveFormat::Png}, Case{"a.JPG", SaveFormat::Jpeg}, Case{"a.jpeg", SaveFormat::Jpeg},
          Case{"a.WebP", SaveFormat::Webp}, Case{"a.tif", SaveFormat::Tiff},
          Case{"dir.png/a.TIFF", SaveFormat::Tiff}, Case{"a.bmp", std::nullopt}, Case{"a.gif", std::nullopt},
          Case{"a.png.heic", std::nullopt}, Case{"noextension", std::nullopt}, Case{".png", std::nullopt}}) {
        EXPECT_EQ(save_format_named_by(c.name), c.format) << c.name;
    }
    // Here the whole text has to be a format's name, without a dot or spaces. "jpg jpeg" makes
    // sure that a list of two names does not pass for one.
    for (const Case& c :
         {Case{"png", SaveFormat::Png}, Case{"jpg", SaveFormat::Jpeg}, Case{"jpeg", SaveFormat::Jpeg},
          Case{"webp", SaveFormat::Webp}, Case{"tif", SaveFormat::Tiff}, Case{"tiff", SaveFormat::Tiff},
          Case{"PNG", SaveFormat::Png}, Case{"Jpg", SaveFormat::Jpeg}, Case{"TIFF", SaveFormat::Tiff},
          Case{".png", std::nullopt}, Case{"PNG ", std::nullopt}, Case{"bmp", std::nullopt},
          Case{"jpg jpeg", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(tool_format_called(c.name), c.format) << c.name;
    }
    // The extension given to a result must lead back to the format it was chosen for.
    for (const auto& [format, extension] :
         {std::pair{SaveFormat::Png, ".png"}, std::pair{SaveFormat::Jpeg, ".jpg"},
          std::pair{SaveFormat::Webp, ".webp"}, std::pair{SaveFormat::Tiff, ".tif"}}) {
        EXPECT_EQ(result_extension(format), extension);
        EXPECT_EQ(save_format_named_by(std::string("result") + extension), format);
    }
}

// The README promises what the table holds: the formats the open dialog names, the formats the window
// saves, the formats the batch tool writes and the others the program reads.
TEST(ImageFormats, ReadmeListsTheTablesFormats) {
    std::string readme = testing::read_file(testing::source_directory() / "README.md");
    // A sentence of the README may wrap anywhere, so line breaks become spaces before the phrases
    // are searched.
    std::ranges::replace(readme, '\n', ' ');
    EXPECT_EQ(listed_after(readme, "Open a photo (", ')'),
              names_where([](const ImageFormat& format) { return format.in_open_dialog; }));
    EXPECT_EQ(listed_after(readme, "save the result as ", '.'),
              names_where([](const ImageFormat& format) { return format.saved_by_window; }));
    // The opposite condition of the open dialog's list, so each format of the table belongs to
    // exactly one of these two lists.
    EXPECT_EQ(listed_after(readme, "other photo formats (", ')'),
              names_where([](const ImageFormat& format) { return !format.in_open_dialog; }));
    std::vector<std::string> tool_names;
    for (const ImageFormat& format : IMAGE_FORMATS) {
        if (format.written_by_tool) {
            // The tool's name for a format is its first extension without the dot, ".png" giving
            // "png".
            tool_names.emplace_back(extensions_of(format).front().substr(1));
        }
    }
    EXPECT_EQ(listed_after(readme, "[--format ", ']'), tool_names);
}

}  // namespace
}  // namespace lumivane
