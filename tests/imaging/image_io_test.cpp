#include "imaging/image_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vips/vips8>

#include "imaging/imaging_fixtures.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using vips::VImage;

class ImageIoTest : public ::testing::Test {
  protected:
    void SetUp() override { initialise_image_library(); }

    // Writes a library image to a file of the folder, format by the name's extension.
    fs::path write_image(const VImage& image, const std::string& name, vips::VOption* options = nullptr) {
        const fs::path path = folder / name;
        image.write_to_file(path.c_str(), options);
        return path;
    }

    TemporaryDirectory folder;
};

std::vector<std::uint8_t> photo_bytes(const Photo& photo) {
    return {photo.pixels().begin(), photo.pixels().end()};
}

TEST_F(ImageIoTest, InitialisingTwiceIsHarmless) {
    initialise_image_library();
    initialise_image_library();
}

TEST_F(ImageIoTest, SizeComesFromTheHeaderOfEachFormat) {
    const VImage image = testing::image_from_bytes(photo_bytes(testing::pattern_photo(37, 21)), 37, 21, 3);
    for (const char* name : {"a.png", "a.jpg", "a.webp", "a.tif", "a.gif"}) {
        const ImageSize size = read_image_size(write_image(image, name));
        EXPECT_EQ(size.width, 37) << name;
        EXPECT_EQ(size.height, 21) << name;
    }
}

TEST_F(ImageIoTest, SizeOfBmpVariantsComesFromTheirHeaders) {
    const Photo photo = testing::pattern_photo(13, 7);
    struct Case {
        const char* name;
        int header_bytes;
        bool top_down;
    };
    for (const Case& c :
         {Case{"info.bmp", 40, false}, Case{"top_down.bmp", 40, true}, Case{"core.bmp", 12, false}}) {
        testing::write_file(folder / c.name, testing::bmp_file(photo, c.header_bytes, c.top_down));
        const ImageSize size = read_image_size(folder / c.name);
        EXPECT_EQ(size.width, 13) << c.name;
        EXPECT_EQ(size.height, 7) << c.name;
    }
}

TEST_F(ImageIoTest, HugeBmpSizeIsReadWithoutDecoding) {
    // Only the headers of a 100000 x 90000 bitmap: decoding would need 27 GB and fail on the missing rows.
    std::string header = testing::bmp_file(testing::pattern_photo(2, 2), 40, false).substr(0, 54);
    header[18] = static_cast<char>(100000 & 0xFF);
    header[19] = static_cast<char>((100000 >> 8) & 0xFF);
    header[20] = static_cast<char>((100000 >> 16) & 0xFF);
    header[22] = static_cast<char>(90000 & 0xFF);
    header[23] = static_cast<char>((90000 >> 8) & 0xFF);
    header[24] = static_cast<char>((90000 >> 16) & 0xFF);
    testing::write_file(folder / "huge.bmp", header);

    const ImageSize size = read_image_size(folder / "huge.bmp");
    EXPECT_EQ(size.width, 100000);
    EXPECT_EQ(size.height, 90000);
    EXPECT_THROW(decode_photo(folder / "huge.bmp"), std::runtime_error);
}

TEST_F(ImageIoTest, BmpDecodesInEitherRowOrder) {
    const Photo photo = testing::pattern_photo(13, 7);
    for (const bool top_down : {false, true}) {
        testing::write_file(folder / "p.bmp", testing::bmp_file(photo, 40, top_down));
        EXPECT_EQ(decode_photo(folder / "p.bmp"), photo) << "top down " << top_down;
    }
    testing::write_file(folder / "core.bmp", testing::bmp_file(photo, 12, false));
    EXPECT_EQ(decode_photo(folder / "core.bmp"), photo);
}

TEST_F(ImageIoTest, FilesThatAreNoImagesAreRefused) {
    testing::write_file(folder / "text.png", "just some text, not a picture\n");
    testing::write_file(folder / "empty.jpg", "");
    testing::write_file(folder / "short.bmp", "BM\x10");
    testing::write_file(folder / "bad_header.bmp",
                        std::string("BM") + std::string(12, '\0') + "\x07" + std::string(40, '\0'));
    testing::write_file(folder / "drawing.svg",
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
    fs::create_directory(folder / "folder.png");
    for (const char* name : {"text.png", "empty.jpg", "short.bmp", "bad_header.bmp", "drawing.svg",
                             "folder.png", "missing.png"}) {
        EXPECT_THROW(read_image_size(folder / name), std::runtime_error) << name;
        EXPECT_THROW(decode_photo(folder / name), std::runtime_error) << name;
    }
}

TEST_F(ImageIoTest, ErrorTextNamesTheFile) {
    testing::write_file(folder / "text.png", "no picture");
    try {
        decode_photo(folder / "text.png");
        FAIL() << "decoded a text file";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("text.png"), std::string::npos) << error.what();
    }
}

TEST_F(ImageIoTest, TruncatedFilesFailInsteadOfDecodingGrey) {
    const Photo photo = testing::noisy_photo(300, 200);
    for (const SaveFormat format : {SaveFormat::Png, SaveFormat::Jpeg, SaveFormat::Webp}) {
        const std::vector<std::uint8_t> encoded = encode_photo(photo, format);
        const fs::path path = folder / "truncated";
        testing::write_file(path, std::string(encoded.begin(), encoded.begin() + encoded.size() / 2));
        EXPECT_THROW(decode_photo(path), std::runtime_error) << static_cast<int>(format);
    }
    testing::write_file(folder / "truncated.bmp", testing::bmp_file(photo, 40, false).substr(0, 5000));
    EXPECT_THROW(decode_photo(folder / "truncated.bmp"), std::runtime_error);
}

TEST_F(ImageIoTest, ATruncatedSmallPngFailsEveryTime) {
    // Threaded reading lost this read error about every other time.
    const std::vector<std::uint8_t> encoded = encode_photo(testing::noisy_photo(20, 10), SaveFormat::Png);
    const fs::path path = folder / "truncated.png";
    testing::write_file(path, std::string(encoded.begin(), encoded.begin() + encoded.size() / 2));
    constexpr int ATTEMPTS = 20;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        EXPECT_THROW(decode_photo(path), std::runtime_error) << "attempt " << attempt;
    }
}

TEST_F(ImageIoTest, TransparencyIsDroppedNotBlended) {
    // Colours under fully and half transparent alpha must come through unchanged.
    const std::vector<std::uint8_t> rgba = {200, 10, 30, 0, 5, 250, 60, 128, 90, 91, 92, 255, 1, 2, 3, 0};
    const fs::path path = write_image(testing::image_from_bytes(rgba, 2, 2, 4), "rgba.png");
    const Photo photo = decode_photo(path);
    EXPECT_EQ(photo_bytes(photo), (std::vector<std::uint8_t>{200, 10, 30, 5, 250, 60, 90, 91, 92, 1, 2, 3}));
}

TEST_F(ImageIoTest, GreyAndGreyWithAlphaBecomeRgb) {
    const Photo grey =
        decode_photo(write_image(testing::image_from_bytes({0, 77, 200, 255}, 2, 2, 1), "grey.png"));
    EXPECT_EQ(photo_bytes(grey),
              (std::vector<std::uint8_t>{0, 0, 0, 77, 77, 77, 200, 200, 200, 255, 255, 255}));

    const Photo grey_alpha =
        decode_photo(write_image(testing::image_from_bytes({10, 0, 20, 255}, 2, 1, 2), "grey_alpha.png"));
    EXPECT_EQ(photo_bytes(grey_alpha), (std::vector<std::uint8_t>{10, 10, 10, 20, 20, 20}));
}

TEST_F(ImageIoTest, PalettePngBecomesRgb) {
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const fs::path path = write_image(testing::image_from_bytes(rgb, 2, 2, 3), "palette.png",
                                      VImage::option()->set("palette", true));
    ASSERT_EQ(VImage::new_from_file(path.c_str()).get_int("palette-bit-depth") > 0, true);
    EXPECT_EQ(photo_bytes(decode_photo(path)), rgb);
}

TEST_F(ImageIoTest, SixteenBitPhotosKeepTheirHighByte) {
    const VImage eight_bit =
        testing::image_from_bytes({0, 1, 2, 128, 129, 130, 254, 255, 253, 7, 8, 9}, 2, 2, 3);
    const VImage sixteen_bit = (eight_bit.cast(VIPS_FORMAT_USHORT) * 256 + 255)
                                   .cast(VIPS_FORMAT_USHORT)
                                   .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    const fs::path path = write_image(sixteen_bit, "deep.png");
    ASSERT_EQ(VImage::new_from_file(path.c_str()).format(), VIPS_FORMAT_USHORT);
    EXPECT_EQ(photo_bytes(decode_photo(path)), testing::image_bytes(eight_bit));

    const VImage grey16 =
        (testing::image_from_bytes({0, 100, 200, 255}, 2, 2, 1).cast(VIPS_FORMAT_USHORT) * 257)
            .cast(VIPS_FORMAT_USHORT)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16));
    EXPECT_EQ(photo_bytes(decode_photo(write_image(grey16, "grey16.png"))),
              (std::vector<std::uint8_t>{0, 0, 0, 100, 100, 100, 200, 200, 200, 255, 255, 255}));
}

TEST_F(ImageIoTest, OrientationTagIsNotApplied) {
    const Photo photo = testing::pattern_photo(40, 20);
    VImage image = testing::image_from_bytes(photo_bytes(photo), 40, 20, 3).copy();
    image.set("orientation", 6);  // "rotate 90 degrees clockwise to display"
    const fs::path path = write_image(image, "rotated.jpg", VImage::option()->set("Q", 100));
    ASSERT_EQ(VImage::new_from_file(path.c_str()).get_int("orientation"), 6);

    const Photo decoded = decode_photo(path);
    EXPECT_EQ(decoded.width(), 40);
    EXPECT_EQ(decoded.height(), 20);
    EXPECT_LT(testing::mean_absolute_difference(decoded, photo), 3.0);
}

TEST_F(ImageIoTest, CmykJpegIsConvertedToRgb) {
    const VImage cmyk = testing::image_from_bytes({0, 0, 0, 0, 0, 255, 255, 0}, 2, 1, 4)
                            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
    const Photo photo = decode_photo(write_image(cmyk, "cmyk.jpg", VImage::option()->set("Q", 100)));
    ASSERT_EQ(photo.width(), 2);
    // No ink is white; full magenta and yellow is a strong red.
    EXPECT_GT(photo.pixels()[0], 240);
    EXPECT_GT(photo.pixels()[3], 180);
    EXPECT_LT(photo.pixels()[4], 80);
}

TEST(SaveFormatTest, ChosenByLowerCasedExtension) {
    struct Case {
        const char* name;
        SaveFormat format;
    };
    for (const Case& c :
         {Case{"a.jpg", SaveFormat::Jpeg}, Case{"a.JPEG", SaveFormat::Jpeg},
          Case{"dir.webp/a.Jpg", SaveFormat::Jpeg}, Case{"a.WebP", SaveFormat::Webp},
          Case{"a.png", SaveFormat::Png}, Case{"a.bmp", SaveFormat::Png}, Case{"a.tif", SaveFormat::Png},
          Case{"noextension", SaveFormat::Png}, Case{"a.jpg.png", SaveFormat::Png},
          Case{"a.png.jpg", SaveFormat::Jpeg}, Case{".webp", SaveFormat::Png}}) {
        EXPECT_EQ(save_format_for(c.name), c.format) << c.name;
    }
}

}  // namespace
}  // namespace lumivane
