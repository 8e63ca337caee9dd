/*
 * Checks how the name of a saved picture is formed, with tables of inputs and expected results. A
 * catalog text becomes a filename suffix, the suffix joins the photo's stem in the suggested name,
 * and an output path is brought to a PNG ending. The functions are called directly, without files
 * or a window.
 */
#include "workspace/save_naming.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(FilenameSuffix, FollowsTheCatalogText) {
    struct Case {
        const char* catalog_text;
        const char* suffix;
    };
    // A run of blanks or of forbidden characters gives one underscore, but neighbouring runs count
    // separately: the colon and the space in "denoised: final" give two. The leading underscore is
    // added unless the text itself starts with one, so "?x" becomes "__x".
    const Case cases[] = {
        {"", "_denoised"},
        {"   ", "_denoised"},
        {"denoised", "_denoised"},
        {"  _entrauscht  ", "_entrauscht"},
        {"denoised: final", "_denoised__final"},
        {"a/b\\c", "_a_b_c"},
        {"?x", "__x"},
        {"a<>:\"|?*b", "_a_b"},
        {"sans\tbruit  net", "_sans_bruit_net"},
        {"d\xC3\xA9"
         "bruit\xC3\xA9",
         "_d\xC3\xA9"
         "bruit\xC3\xA9"},                                     // accents stay
        {"\xC2\xA0nett\xC2\xA0\xC2\xA0x\xC2\xA0", "_nett_x"},  // no-break spaces are blanks
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filename_suffix_from(c.catalog_text, FILENAME_SUFFIX_FALLBACK), c.suffix) << c.catalog_text;
    }
}

TEST(DefaultSaveName, IsThePhotoStemWithSuffixAndPng) {
    EXPECT_EQ(default_save_name("/photos/beach.jpg", "_denoised"),
              std::filesystem::path("beach_denoised.png"));
    // Only the last extension is dropped.
    EXPECT_EQ(default_save_name("archive.tar.gz", "_x"), std::filesystem::path("archive.tar_x.png"));
    EXPECT_EQ(default_save_name("noext", "_x"), std::filesystem::path("noext_x.png"));
    // Without a photo path the stem falls back to "photo".
    EXPECT_EQ(default_save_name("", "_denoised"), std::filesystem::path("photo_denoised.png"));
}

TEST(PngOutputPath, EndsInPng) {
    struct Case {
        const char* output;
        const char* png;
    };
    // An ending that is PNG in any case stays as typed, and a dot in a directory name is no
    // extension.
    const Case cases[] = {
        {"out.jpg", "out.png"},
        {"out", "out.png"},
        {"archive.tar.gz", "archive.tar.png"},
        {"OUT.PNG", "OUT.PNG"},
        {"dir.d/out", "dir.d/out.png"},
        {"/tmp/x/result.webp", "/tmp/x/result.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(png_output_path(c.output), std::filesystem::path(c.png)) << c.output;
    }
}

}  // namespace
}  // namespace lumivane
