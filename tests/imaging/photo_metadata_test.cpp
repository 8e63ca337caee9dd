// What a result keeps of its photo: the colour profile and the orientation always, so that it looks
// as the photo does; the EXIF (without its thumbnail, with the true size) and XMP only when kept.

#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <cstring>
#include <memory>
#include <string>
#include <vips/vips8>

#include "imaging/image_io.h"
#include "imaging/imaging_fixtures.h"
#include "support/tagged_photos.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::file_blob;
using testing::file_orientation;
using vips::VImage;

constexpr int WIDTH = 24;
constexpr int HEIGHT = 16;
const std::string XMP_PACKET = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";

// Gentle gradients of fairly saturated colours: the lossy formats' error stays small on them, while
// a conversion between colour spaces would move them far.
Photo smooth_photo(int width, int height) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(200 + x), static_cast<std::uint8_t>(40 + 2 * y),
                                   static_cast<std::uint8_t>(60 + x + y)});
        }
    }
    return Photo(width, height, std::move(rgb));
}

std::vector<std::uint8_t> bytes_of(const Photo& photo) {
    return {photo.pixels().begin(), photo.pixels().end()};
}

VImage library_image(const Photo& photo) {
    return testing::image_from_bytes(bytes_of(photo), photo.width(), photo.height(), 3)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

void set_blob(VImage& image, const char* name, const std::vector<std::uint8_t>& bytes) {
    vips_image_set_blob_copy(image.get_image(), name, bytes.data(), bytes.size());
}

// The EXIF block that the library writes for an orientation (taken from a JPEG it saved).
std::vector<std::uint8_t> library_exif(int orientation) {
    VImage tiny = library_image(testing::pattern_photo(2, 2));
    tiny.set(VIPS_META_ORIENTATION, orientation);
    VipsBlob* jpeg = tiny.jpegsave_buffer(VImage::option()->set("strip", false));
    std::size_t size = 0;
    const void* data = vips_blob_get(jpeg, &size);
    std::vector<std::uint8_t> exif;
    {
        const VImage back = VImage::new_from_buffer(data, size, "");
        std::size_t exif_size = 0;
        const auto* exif_data =
            static_cast<const std::uint8_t*>(back.get_blob(VIPS_META_EXIF_NAME, &exif_size));
        exif.assign(exif_data, exif_data + exif_size);
    }
    vips_area_unref(reinterpret_cast<VipsArea*>(jpeg));
    return exif;
}

// The result's EXIF as libexif reads it (PNG holds it without the "Exif\0\0" header).
struct ReadExif {
    explicit ReadExif(std::vector<std::uint8_t> block) {
        if (block.size() < 6 || std::memcmp(block.data(), "Exif\0\0", 6) != 0) {
            block.insert(block.begin(), {'E', 'x', 'i', 'f', 0, 0});
        }
        data.reset(exif_data_new_from_data(block.data(), static_cast<unsigned int>(block.size())));
    }
    bool has(ExifIfd ifd, ExifTag tag) const {
        return exif_content_get_entry(data->ifd[ifd], tag) != nullptr;
    }
    long number(ExifIfd ifd, ExifTag tag) const {
        ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
        if (entry == nullptr) {
            return -1;
        }
        const ExifByteOrder order = exif_data_get_byte_order(data.get());
        return entry->format == EXIF_FORMAT_SHORT ? exif_get_short(entry->data, order)
                                                  : static_cast<long>(exif_get_long(entry->data, order));
    }
    std::unique_ptr<ExifData, decltype(&exif_data_unref)> data{nullptr, &exif_data_unref};
};

// EXIF as a camera writes it: the orientation, the time of the shot, a size that the result will not
// have, and a thumbnail.
std::vector<std::uint8_t> camera_exif(int orientation) {
    ExifMem* memory = exif_mem_new_default();
    ExifData* data = exif_data_new_mem(memory);
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    const auto add = [&](ExifIfd ifd, ExifTag tag) {
        ExifEntry* entry = exif_entry_new_mem(memory);
        entry->tag = tag;
        exif_content_add_entry(data->ifd[ifd], entry);
        exif_entry_unref(entry);
        return entry;
    };
    exif_entry_initialize(add(EXIF_IFD_0, EXIF_TAG_ORIENTATION), EXIF_TAG_ORIENTATION);
    exif_set_short(exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION)->data,
                   EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
    exif_entry_initialize(add(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), EXIF_TAG_DATE_TIME_ORIGINAL);
    const auto add_long = [&](ExifIfd ifd, ExifTag tag, ExifLong value) {
        ExifEntry* entry = add(ifd, tag);
        entry->format = EXIF_FORMAT_LONG;
        entry->components = 1;
        entry->size = 4;
        entry->data = static_cast<unsigned char*>(exif_mem_alloc(memory, 4));
        exif_set_long(entry->data, EXIF_BYTE_ORDER_INTEL, value);
    };
    add_long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, 4000);
    add_long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, 3000);
    add_long(EXIF_IFD_1, EXIF_TAG_IMAGE_WIDTH, 160);  // the thumbnail's own IFD
    const std::string thumbnail = "\xFF\xD8 a thumbnail of the noisy photo \xFF\xD9";
    data->data = static_cast<unsigned char*>(exif_mem_alloc(memory, static_cast<ExifLong>(thumbnail.size())));
    std::memcpy(data->data, thumbnail.data(), thumbnail.size());
    data->size = static_cast<unsigned int>(thumbnail.size());
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &bytes, &size);
    std::vector<std::uint8_t> block(bytes, bytes + size);
    exif_mem_free(memory, bytes);
    exif_data_unref(data);
    exif_mem_unref(memory);
    return block;
}

// A JPEG with the camera's EXIF and an XMP packet, put in as APP1 segments after the start marker,
// where the library's own writer would have edited them.
fs::path write_camera_jpeg(const fs::path& path, const Photo& photo, int orientation) {
    VipsBlob* blob = library_image(photo).jpegsave_buffer(VImage::option()->set("strip", true));
    std::size_t size = 0;
    const auto* data = static_cast<const char*>(vips_blob_get(blob, &size));
    const std::string jpeg(data, size);
    vips_area_unref(reinterpret_cast<VipsArea*>(blob));
    const auto segment = [](const std::string& payload) {
        const std::size_t length = payload.size() + 2;
        return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
               static_cast<char>(length & 0xFF) + payload;
    };
    const std::vector<std::uint8_t> exif = camera_exif(orientation);
    const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/", 28) + '\0' + XMP_PACKET;
    testing::write_file(path, jpeg.substr(0, 2) + segment(std::string(exif.begin(), exif.end())) +
                                  segment(xmp) + jpeg.substr(2));
    return path;
}

class PhotoMetadataTest : public ::testing::Test {
  protected:
    void SetUp() override { initialise_image_library(); }
    testing::TemporaryDirectory folder;
};

TEST_F(PhotoMetadataTest, TheProfileReachesEveryFormatAndThePixelsStayAsEncoded) {
    const std::vector<std::uint8_t> p3 = testing::display_p3_profile();
    const Photo photo = smooth_photo(WIDTH, HEIGHT);
    const struct {
        const char* extension;
        double tolerance;  // mean difference of the lossy formats; a conversion moves far more
    } cases[] = {{".png", 0.0}, {".jpg", 2.0}, {".webp", 2.0}, {".tif", 0.0}};
    for (const auto& c : cases) {
        VImage image = library_image(photo);
        set_blob(image, VIPS_META_ICC_NAME, p3);
        const fs::path input = folder / (std::string("photo") + c.extension);
        image.write_to_file(input.c_str(), VImage::option()
                                               ->set("strip", false)
                                               ->set("Q", 100)
                                               ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF));

        const Photo decoded = decode_photo(input);
        EXPECT_EQ(decoded.metadata().icc_profile, p3) << c.extension;
        EXPECT_LE(testing::mean_absolute_difference(decoded, photo), c.tolerance) << c.extension;

        const fs::path output = folder / (std::string("result") + c.extension);
        save_photo(decoded, output);
        EXPECT_EQ(file_blob(output, VIPS_META_ICC_NAME), p3) << c.extension;
        EXPECT_LE(testing::mean_absolute_difference(decode_photo(output), decoded), c.tolerance)
            << c.extension;
        EXPECT_TRUE(file_blob(output, VIPS_META_XMP_NAME).empty()) << c.extension;
    }
}

TEST_F(PhotoMetadataTest, AProfileOfAnotherColourModelStaysBehind) {
    const Photo photo = testing::pattern_photo(WIDTH, HEIGHT);
    VImage cmyk = library_image(photo).icc_export(VImage::option()->set("output_profile", "cmyk"));
    const fs::path input = folder / "cmyk.jpg";
    cmyk.write_to_file(input.c_str(), VImage::option()->set("strip", false));
    ASSERT_FALSE(file_blob(input, VIPS_META_ICC_NAME).empty());
    const Photo decoded = decode_photo(input);
    EXPECT_TRUE(decoded.metadata().icc_profile.empty()) << "the pixels became RGB; a CMYK profile would lie";
    save_photo(decoded, folder / "result.jpg");
    EXPECT_TRUE(file_blob(folder / "result.jpg", VIPS_META_ICC_NAME).empty());
}

// Every orientation in every format: the pixels stay as stored, and the result says how to turn them.
TEST_F(PhotoMetadataTest, EveryOrientationReachesEveryFormat) {
    const Photo photo = testing::pattern_photo(3, 2);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const char* extension : {".jpg", ".png", ".webp", ".tif"}) {
            const std::string name = std::to_string(orientation) + extension;
            VImage image = library_image(photo);
            set_blob(image, VIPS_META_EXIF_NAME, library_exif(orientation));
            image.set(VIPS_META_ORIENTATION, orientation);
            const fs::path input = folder / ("photo" + name);
            image.write_to_file(input.c_str(), VImage::option()->set("strip", false));
            ASSERT_EQ(file_orientation(input), orientation) << name;

            const Photo decoded = decode_photo(input);
            EXPECT_EQ(decoded.metadata().orientation, orientation) << name;
            EXPECT_EQ(decoded.width(), 3) << name;
            EXPECT_EQ(decoded.height(), 2) << name;

            const fs::path output = folder / ("result" + name);
            save_photo(decoded, output);
            EXPECT_EQ(file_orientation(output), orientation) << name;
            const Photo result = decode_photo(output);
            EXPECT_EQ(result.width(), 3) << name;
            EXPECT_EQ(result.height(), 2) << name;
            if (std::string(extension) == ".png") {
                EXPECT_EQ(result, photo) << name;
            }
        }
    }
}

TEST_F(PhotoMetadataTest, PngMetadataComesBeforeThePixels) {
    PhotoMetadata metadata;
    metadata.icc_profile = testing::display_p3_profile();
    metadata.orientation = 6;
    metadata.xmp.assign(XMP_PACKET.begin(), XMP_PACKET.end());
    const std::vector<std::uint8_t> png = encode_photo(testing::pattern_photo(4, 4).with_metadata(metadata),
                                                       SaveFormat::Png, KeptMetadata::All);
    const std::string bytes(png.begin(), png.end());
    const std::size_t pixels = bytes.find("IDAT");
    for (const char* chunk : {"iCCP", "eXIf", "iTXt"}) {
        EXPECT_LT(bytes.find(chunk), pixels) << chunk;
    }
}

TEST_F(PhotoMetadataTest, ExifAndXmpOnlyWhenKeptWithoutTheThumbnailAndWithTheTrueSize) {
    const Photo photo = testing::pattern_photo(WIDTH, HEIGHT);
    const fs::path input = write_camera_jpeg(folder / "camera.jpg", photo, 8);
    const Photo decoded = decode_photo(input);
    ASSERT_EQ(decoded.metadata().orientation, 8);
    ASSERT_GT(ReadExif(decoded.metadata().exif).data->size, 0U) << "the fixture holds a thumbnail";
    ASSERT_EQ(std::string(decoded.metadata().xmp.begin(), decoded.metadata().xmp.end()), XMP_PACKET);

    for (const char* extension : {".jpg", ".png", ".webp", ".tif"}) {
        const fs::path plain = folder / (std::string("plain") + extension);
        save_photo(decoded, plain);
        EXPECT_EQ(file_orientation(plain), 8) << extension;
        const ReadExif plain_exif(file_blob(plain, VIPS_META_EXIF_NAME));
        EXPECT_FALSE(plain_exif.has(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL)) << extension;
        EXPECT_TRUE(file_blob(plain, VIPS_META_XMP_NAME).empty()) << extension;

        const fs::path kept = folder / (std::string("kept") + extension);
        save_photo(decoded, kept, {std::nullopt, KeptMetadata::All});
        EXPECT_EQ(file_orientation(kept), 8) << extension;
        const ReadExif kept_exif(file_blob(kept, VIPS_META_EXIF_NAME));
        EXPECT_TRUE(kept_exif.has(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL)) << extension;
        EXPECT_EQ(kept_exif.number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION), WIDTH) << extension;
        EXPECT_EQ(kept_exif.number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION), HEIGHT) << extension;
        EXPECT_EQ(kept_exif.data->size, 0U) << extension << ": the thumbnail would show the noisy photo";
        EXPECT_FALSE(kept_exif.has(EXIF_IFD_1, EXIF_TAG_JPEG_INTERCHANGE_FORMAT)) << extension;
        const std::vector<std::uint8_t> xmp = file_blob(kept, VIPS_META_XMP_NAME);
        EXPECT_EQ(std::string(xmp.begin(), xmp.end()), XMP_PACKET) << extension;
    }
}

}  // namespace
}  // namespace lumivane
