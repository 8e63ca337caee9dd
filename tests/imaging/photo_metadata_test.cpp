// What a result keeps of its photo: the colour profile and the orientation always, so that it looks
// as the photo does; the EXIF (without its thumbnail, with the true size) and XMP only when kept.

#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vips/vips8>

#include "imaging/exif_block.h"
#include "imaging/image_io.h"
#include "imaging/imaging_fixtures.h"
#include "imaging/jpeg_segments.h"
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

// An EXIF block made with libexif as cameras and editors write it: Intel byte order, the orientation
// and the time of the shot, then what a test adds.
class ExifBuilder {
  public:
    // Without the standard's rules, libexif keeps entries of any size as they are given.
    explicit ExifBuilder(int orientation, bool standard_rules = true)
        : memory_(exif_mem_new_default()), data_(exif_data_new_mem(memory_)) {
        exif_data_set_byte_order(data_, EXIF_BYTE_ORDER_INTEL);
        if (!standard_rules) {
            exif_data_unset_option(data_, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        }
        exif_entry_initialize(add(EXIF_IFD_0, EXIF_TAG_ORIENTATION), EXIF_TAG_ORIENTATION);
        exif_set_short(exif_content_get_entry(data_->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION)->data,
                       EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
        exif_entry_initialize(add(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), EXIF_TAG_DATE_TIME_ORIGINAL);
    }
    ~ExifBuilder() {
        exif_data_unref(data_);
        exif_mem_unref(memory_);
    }
    ExifBuilder(const ExifBuilder&) = delete;
    ExifBuilder& operator=(const ExifBuilder&) = delete;

    ExifBuilder& add_long(ExifIfd ifd, ExifTag tag, ExifLong value) {
        ExifEntry* entry = add(ifd, tag);
        entry->format = EXIF_FORMAT_LONG;
        entry->components = 1;
        entry->size = 4;
        entry->data = static_cast<unsigned char*>(exif_mem_alloc(memory_, 4));
        exif_set_long(entry->data, EXIF_BYTE_ORDER_INTEL, value);
        return *this;
    }
    // An entry of `size` undefined bytes, each `fill`.
    ExifBuilder& add_bytes(ExifIfd ifd, ExifTag tag, std::size_t size, char fill) {
        ExifEntry* entry = add(ifd, tag);
        entry->format = EXIF_FORMAT_UNDEFINED;
        entry->components = size;
        entry->size = static_cast<unsigned int>(size);
        entry->data = static_cast<unsigned char*>(exif_mem_alloc(memory_, static_cast<ExifLong>(size)));
        std::memset(entry->data, fill, size);
        return *this;
    }
    ExifBuilder& thumbnail(const std::string& bytes) {
        data_->data =
            static_cast<unsigned char*>(exif_mem_alloc(memory_, static_cast<ExifLong>(bytes.size())));
        std::memcpy(data_->data, bytes.data(), bytes.size());
        data_->size = static_cast<unsigned int>(bytes.size());
        return *this;
    }

    std::vector<std::uint8_t> block() const {
        unsigned char* bytes = nullptr;
        unsigned int size = 0;
        exif_data_save_data(data_, &bytes, &size);
        std::vector<std::uint8_t> saved(bytes, bytes + size);
        exif_mem_free(memory_, bytes);
        return saved;
    }

  private:
    ExifEntry* add(ExifIfd ifd, ExifTag tag) {
        ExifEntry* entry = exif_entry_new_mem(memory_);
        entry->tag = tag;
        exif_content_add_entry(data_->ifd[ifd], entry);
        exif_entry_unref(entry);
        return entry;
    }

    ExifMem* memory_;
    ExifData* data_;
};

// EXIF as a camera writes it: the orientation, the time of the shot, a size that the result will not
// have, and a thumbnail.
std::vector<std::uint8_t> camera_exif(int orientation) {
    return ExifBuilder(orientation)
        .add_long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, 4000)
        .add_long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, 3000)
        .add_long(EXIF_IFD_1, EXIF_TAG_IMAGE_WIDTH, 160)  // the thumbnail's own IFD
        .thumbnail("\xFF\xD8 a thumbnail of the noisy photo \xFF\xD9")
        .block();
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

// A raw profile's text as ImageMagick writes it: the name, the length, the bytes in hexadecimal.
std::string raw_profile_text(const std::vector<std::uint8_t>& bytes, std::size_t stated_length) {
    std::string text = "\nexif\n" + std::to_string(stated_length) + "\n";
    constexpr char DIGITS[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 0xF];
        text += i % 36 == 35 ? "\n" : "";
    }
    return text + "\n";
}

// APP2 "ICC_PROFILE" segments of a profile cut into pieces: each piece's sequence number and the
// count they state.
struct ProfileSegment {
    int sequence;
    int count;
    std::vector<std::uint8_t> piece;
};

std::vector<ProfileSegment> profile_segments(const std::vector<std::uint8_t>& profile, int count) {
    std::vector<ProfileSegment> segments;
    const std::size_t piece =
        (profile.size() + static_cast<std::size_t>(count) - 1) / static_cast<std::size_t>(count);
    for (int i = 0; i < count; ++i) {
        const std::size_t begin = std::min(profile.size(), static_cast<std::size_t>(i) * piece);
        const std::size_t end = std::min(profile.size(), begin + piece);
        segments.push_back({i + 1,
                            count,
                            {profile.begin() + static_cast<std::ptrdiff_t>(begin),
                             profile.begin() + static_cast<std::ptrdiff_t>(end)}});
    }
    return segments;
}

// A JPEG with the given profile segments after its start marker (and none of its encoder's).
fs::path write_jpeg_with_profile(const fs::path& path, const Photo& photo,
                                 const std::vector<ProfileSegment>& segments) {
    VipsBlob* blob = library_image(photo).jpegsave_buffer(VImage::option()->set("strip", true));
    std::size_t size = 0;
    const auto* data = static_cast<const char*>(vips_blob_get(blob, &size));
    const std::string jpeg(data, size);
    vips_area_unref(reinterpret_cast<VipsArea*>(blob));
    std::string app2;
    for (const ProfileSegment& segment : segments) {
        const std::size_t length = 2 + 12 + 2 + segment.piece.size();
        app2 +=
            std::string("\xFF\xE2", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF);
        app2 += std::string("ICC_PROFILE\0", 12) + static_cast<char>(segment.sequence) +
                static_cast<char>(segment.count);
        app2.append(segment.piece.begin(), segment.piece.end());
    }
    testing::write_file(path, jpeg.substr(0, 2) + app2 + jpeg.substr(2));
    return path;
}

// The colour profile that a library image carries.
std::vector<std::uint8_t> profile_of(const VImage& image) {
    std::size_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(image.get_blob(VIPS_META_ICC_NAME, &size));
    return {data, data + size};
}

// EXIF with orientation 6, the time of the shot and, of the given sizes, a maker note, a user
// comment and a thumbnail: blocks as full as cameras and editors make them.
std::vector<std::uint8_t> full_exif(std::size_t maker_note, std::size_t user_comment, std::size_t thumbnail) {
    ExifBuilder exif(6, false);
    if (maker_note > 0) {
        exif.add_bytes(EXIF_IFD_EXIF, EXIF_TAG_MAKER_NOTE, maker_note, 'n');
    }
    if (user_comment > 0) {
        exif.add_bytes(EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT, user_comment, 'n');
    }
    if (thumbnail > 0) {
        exif.thumbnail(std::string(thumbnail, 't'));
    }
    return exif.block();
}

// The size of a field of the EXIF directory, or 0 without it (read with the program's own reader,
// which, unlike libexif, reads blocks beyond 64 KB).
std::size_t exif_field_size(const std::vector<std::uint8_t>& exif, ExifTag tag) {
    const ExifBlock block(exif);
    const TiffDirectories& directories = block.directories();
    const auto below = directories.first.below.find(EXIF_DIRECTORY_TAG);
    if (below == directories.first.below.end()) {
        return 0;
    }
    const TiffField* field = below->second.find(static_cast<std::uint16_t>(tag));
    return field != nullptr ? field->value.size() : 0;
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

// PNG files from older editors carry EXIF only in a "Raw profile type" text chunk; its orientation
// counts as an eXIf chunk's would, and --keep-metadata keeps its tags. A damaged one is ignored.
TEST_F(PhotoMetadataTest, APngRawProfileGivesTheOrientationAndTheExif) {
    const std::vector<std::uint8_t> exif = camera_exif(6);
    const struct {
        const char* keyword;
        std::string text;
        int orientation;
        bool has_exif;
    } cases[] = {
        {"Raw profile type exif", raw_profile_text(exif, exif.size()), 6, true},
        {"Raw profile type APP1", raw_profile_text(exif, exif.size()), 6, true},
        {"Raw profile type exif", raw_profile_text(exif, exif.size() + 10), 1, false},
        {"Raw profile type iptc", raw_profile_text(exif, exif.size()), 1, false},
    };
    for (const auto& c : cases) {
        // The library's writer cuts a keyword at its first blank: the chunk goes in by hand.
        const std::vector<std::uint8_t> png =
            encode_photo(testing::pattern_photo(WIDTH, HEIGHT), SaveFormat::Png);
        const std::string data = std::string(c.keyword) + '\0' + c.text;
        const auto be32 = [](std::size_t value) {
            return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                               static_cast<char>(value >> 8), static_cast<char>(value)};
        };
        const std::string typed = "tEXt" + data;
        const std::string chunk =
            be32(data.size()) + typed +
            be32(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
        constexpr std::size_t AFTER_HEADER = 8 + 25;  // the signature and the IHDR chunk
        const fs::path input = folder / "raw.png";
        testing::write_file(input, std::string(png.begin(), png.begin() + AFTER_HEADER) + chunk +
                                       std::string(png.begin() + AFTER_HEADER, png.end()));
        ASSERT_EQ(file_orientation(input), 1) << "the library itself reads no raw profile";

        const Photo decoded = decode_photo(input);
        EXPECT_EQ(decoded.metadata().orientation, c.orientation) << c.keyword << c.text.size();
        EXPECT_EQ(decoded.metadata().exif.empty(), !c.has_exif) << c.keyword << c.text.size();
        const fs::path output = folder / "raw_result.png";
        save_photo(decoded, output, {std::nullopt, KeptMetadata::All});
        EXPECT_EQ(file_orientation(output), c.orientation) << c.keyword;
        EXPECT_EQ(
            ReadExif(file_blob(output, VIPS_META_EXIF_NAME)).has(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL),
            c.has_exif)
            << c.keyword;
    }
}

// A profile is passed on only when it is whole: every segment of a JPEG's (in any order, beyond the
// 100 that the library joins), and as large as its header says. Otherwise it is left out with a
// warning, and neither the photo nor the result carries it.
TEST_F(PhotoMetadataTest, OnlyAWholeProfileIsPassedOn) {
    const std::vector<std::uint8_t> p3 = testing::display_p3_profile();
    std::vector<std::uint8_t> lying = p3;
    lying[3] = static_cast<std::uint8_t>(lying[3] + 16);  // the header states 16 bytes more
    const auto without = [](std::vector<ProfileSegment> segments, std::size_t index) {
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(index));
        return segments;
    };
    const auto reordered = [](std::vector<ProfileSegment> segments) {
        std::rotate(segments.begin(), segments.begin() + 1, segments.end());
        return segments;
    };
    std::vector<ProfileSegment> twice = profile_segments(p3, 3);
    twice[2].sequence = 2;
    const struct {
        const char* why;
        std::vector<ProfileSegment> segments;
        bool whole;
    } cases[] = {
        {"one segment", profile_segments(p3, 1), true},
        {"three segments out of order", reordered(profile_segments(p3, 3)), true},
        {"120 segments", profile_segments(p3, 120), true},
        {"the last segment missing", without(profile_segments(p3, 3), 2), false},
        {"the first segment missing", without(profile_segments(p3, 3), 0), false},
        {"a segment twice, another missing", twice, false},
        {"a size field that lies", profile_segments(lying, 2), false},
    };
    for (const auto& c : cases) {
        const fs::path input = write_jpeg_with_profile(folder / "profile.jpg",
                                                       testing::pattern_photo(WIDTH, HEIGHT), c.segments);
        const Photo decoded = decode_photo(input);
        EXPECT_EQ(decoded.metadata().icc_profile, c.whole ? p3 : std::vector<std::uint8_t>()) << c.why;
        ASSERT_EQ(decoded.metadata().warnings.size(), c.whole ? 0U : 1U) << c.why;
        if (!c.whole) {
            EXPECT_NE(decoded.metadata().warnings[0].find("colour profile was left out"), std::string::npos)
                << decoded.metadata().warnings[0];
        }
        save_photo(decoded, folder / "profile_result.png");
        EXPECT_EQ(file_blob(folder / "profile_result.png", VIPS_META_ICC_NAME).empty(), !c.whole) << c.why;
    }

    // Formats whose profile the library reads whole are checked for the size alone.
    VImage image = library_image(testing::pattern_photo(WIDTH, HEIGHT));
    set_blob(image, VIPS_META_ICC_NAME, lying);
    image.write_to_file((folder / "lying.webp").c_str(), VImage::option()->set("strip", false));
    ASSERT_EQ(file_blob(folder / "lying.webp", VIPS_META_ICC_NAME), lying);
    const Photo decoded = decode_photo(folder / "lying.webp");
    EXPECT_TRUE(decoded.metadata().icc_profile.empty());
    EXPECT_EQ(decoded.metadata().warnings.size(), 1U);
}

// CMYK photos become sRGB through their own profile when it is whole, else through the library's
// standard CMYK profile, exactly as the library's own transform makes them; the result carries no
// CMYK profile.
TEST_F(PhotoMetadataTest, CmykBecomesSrgbThroughItsProfile) {
    const VImage cmyk = library_image(smooth_photo(WIDTH, HEIGHT))
                            .icc_export(VImage::option()->set("output_profile", "cmyk"));
    std::vector<std::uint8_t> lying = profile_of(cmyk);
    lying[3] = static_cast<std::uint8_t>(lying[3] + 16);
    const struct {
        const char* why;
        const char* extension;
        std::vector<std::uint8_t> profile;  // empty: none
        bool warned;
    } cases[] = {
        {"its own profile", ".jpg", profile_of(cmyk), false},
        {"its own profile", ".tif", profile_of(cmyk), false},
        {"no profile", ".jpg", {}, false},
        {"a damaged profile", ".jpg", lying, true},
    };
    for (const auto& c : cases) {
        VImage image = cmyk.copy();
        image.remove(VIPS_META_ICC_NAME);
        if (!c.profile.empty()) {
            set_blob(image, VIPS_META_ICC_NAME, c.profile);
        }
        const fs::path input = folder / (std::string("cmyk") + c.extension);
        image.write_to_file(input.c_str(), VImage::option()->set("strip", false)->set("Q", 100));
        ASSERT_EQ(VImage::new_from_file(input.c_str()).guess_interpretation(), VIPS_INTERPRETATION_CMYK);

        VImage reference = VImage::new_from_file(input.c_str());
        if (c.warned) {
            reference = reference.copy();
            reference.remove(VIPS_META_ICC_NAME);
        }
        reference = reference.icc_transform(
            "srgb", VImage::option()->set("embedded", true)->set("input_profile", "cmyk"));

        const Photo decoded = decode_photo(input);
        EXPECT_EQ(bytes_of(decoded), testing::image_bytes(reference)) << c.why << c.extension;
        EXPECT_TRUE(decoded.metadata().icc_profile.empty()) << c.why << c.extension;
        EXPECT_EQ(decoded.metadata().warnings.size(), c.warned ? 1U : 0U) << c.why << c.extension;
        save_photo(decoded, folder / "cmyk_result.jpg");
        EXPECT_TRUE(file_blob(folder / "cmyk_result.jpg", VIPS_META_ICC_NAME).empty()) << c.why;
    }
}

// --keep-metadata keeps what the format holds and says what it left out; metadata never fails the
// photo. A JPEG's EXIF segment holds 64 KB: the thumbnail goes first (always), then the maker note,
// then all but the orientation. PNG, WebP and TIFF keep blocks of any size whole.
TEST_F(PhotoMetadataTest, KeptMetadataKeepsWhatFitsAndSaysWhatItLeftOut) {
    const struct {
        const char* why;
        const char* extension;
        std::size_t maker_note, user_comment, thumbnail;
        const char* warning;  // nullptr: none
        bool note_kept, comment_kept;
    } cases[] = {
        {"a full segment loses its thumbnail only", ".jpg", 40000, 0, 25000, nullptr, true, false},
        {"then its maker note", ".jpg", 66000, 100, 0, "maker's notes", false, true},
        {"then all but the orientation", ".jpg", 0, 70000, 0, "only its orientation", false, false},
        {"PNG keeps a large block whole", ".png", 30000, 70000, 9000, nullptr, true, true},
        {"WebP keeps a large block whole", ".webp", 30000, 70000, 9000, nullptr, true, true},
        {"TIFF keeps a large block whole", ".tif", 30000, 70000, 9000, nullptr, true, true},
    };
    for (const auto& c : cases) {
        PhotoMetadata metadata;
        metadata.exif = full_exif(c.maker_note, c.user_comment, c.thumbnail);
        metadata.orientation = 6;
        const Photo photo = smooth_photo(WIDTH, HEIGHT).with_metadata(metadata);
        const fs::path output = folder / (std::string("full") + c.extension);
        const std::vector<std::string> warnings =
            save_photo(photo, output, {std::nullopt, KeptMetadata::All});

        ASSERT_EQ(warnings.size(), c.warning != nullptr ? 1U : 0U) << c.why;
        if (c.warning != nullptr) {
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << c.why << ": " << warnings[0];
        }
        EXPECT_EQ(file_orientation(output), 6) << c.why;
        const std::vector<std::uint8_t> kept = decode_photo(output).metadata().exif;
        EXPECT_EQ(exif_field_size(kept, EXIF_TAG_MAKER_NOTE), c.note_kept ? c.maker_note : 0U) << c.why;
        EXPECT_EQ(exif_field_size(kept, EXIF_TAG_USER_COMMENT), c.comment_kept ? c.user_comment : 0U)
            << c.why;
        EXPECT_EQ(exif_field_size(kept, EXIF_TAG_DATE_TIME_ORIGINAL) > 0,
                  c.warning == nullptr || std::string(c.warning) != "only its orientation")
            << c.why;
        EXPECT_EQ(ExifBlock(kept).number(EXIF_IFD_0, EXIF_TAG_ORIENTATION), 6U) << c.why;
        EXPECT_EQ(std::string(kept.begin(), kept.end()).find("tttttttt"), std::string::npos)
            << c.why << ": the thumbnail would show the noisy photo";
    }
}

// TIFF photos carry their EXIF in the file's own tags: read, and written into a TIFF result only
// when kept, with the pixels unchanged.
TEST_F(PhotoMetadataTest, TiffReadsAndWritesExif) {
    PhotoMetadata metadata;
    metadata.exif = camera_exif(8);
    metadata.orientation = 8;
    const Photo photo = smooth_photo(WIDTH, HEIGHT).with_metadata(metadata);
    for (const bool keep : {false, true}) {
        const fs::path output = folder / (keep ? "kept.tif" : "plain.tif");
        save_photo(photo, output,
                   {std::nullopt, keep ? KeptMetadata::All : KeptMetadata::ProfileAndOrientation});
        const Photo decoded = decode_photo(output);
        EXPECT_EQ(decoded, photo);
        EXPECT_EQ(decoded.metadata().orientation, 8);
        const std::vector<std::uint8_t>& exif = decoded.metadata().exif;
        EXPECT_EQ(exif_field_size(exif, EXIF_TAG_DATE_TIME_ORIGINAL) > 0, keep);
        if (keep) {
            EXPECT_EQ(ExifBlock(exif).number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION),
                      std::uint32_t{WIDTH});
            EXPECT_EQ(ExifBlock(exif).number(EXIF_IFD_0, EXIF_TAG_ORIENTATION), 8U);
            EXPECT_EQ(ExifBlock(exif).number(EXIF_IFD_0, EXIF_TAG_ROWS_PER_STRIP), std::nullopt)
                << "the file's own layout is no EXIF";
        }
    }
}

// An XMP packet larger than one JPEG segment goes in as extended XMP: a main packet that names the
// extension by its MD5 digest, and segments that join to the whole packet.
TEST_F(PhotoMetadataTest, LargeXmpBecomesExtendedXmpInJpeg) {
    std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description dc:note='";
    packet.append(150000, 'x');
    packet += "'/></rdf:RDF></x:xmpmeta>";
    PhotoMetadata metadata;
    metadata.xmp.assign(packet.begin(), packet.end());
    for (const std::size_t size : {std::size_t{200}, packet.size()}) {
        PhotoMetadata sized = metadata;
        sized.xmp.resize(size);
        const fs::path output = folder / "xmp.jpg";
        EXPECT_TRUE(save_photo(smooth_photo(WIDTH, HEIGHT).with_metadata(sized), output,
                               {std::nullopt, KeptMetadata::All})
                        .empty());
        const std::string file = testing::read_file(output);
        const std::vector<std::uint8_t> main = file_blob(output, VIPS_META_XMP_NAME);
        if (size <= JPEG_XMP_LIMIT) {
            EXPECT_EQ(main, sized.xmp);
            continue;
        }
        // The extension's segments, joined at their offsets.
        const std::string extension_namespace("http://ns.adobe.com/xmp/extension/\0", 35);
        std::string joined;
        std::string guid;
        for (std::size_t at = file.find(extension_namespace); at != std::string::npos;
             at = file.find(extension_namespace, at + 1)) {
            const auto number = [&](std::size_t from) {
                return static_cast<std::size_t>(static_cast<unsigned char>(file[from])) << 24 |
                       static_cast<std::size_t>(static_cast<unsigned char>(file[from + 1])) << 16 |
                       static_cast<std::size_t>(static_cast<unsigned char>(file[from + 2])) << 8 |
                       static_cast<std::size_t>(static_cast<unsigned char>(file[from + 3]));
            };
            const std::size_t length =
                (static_cast<std::size_t>(static_cast<unsigned char>(file[at - 2])) << 8 |
                 static_cast<unsigned char>(file[at - 1])) -
                2;
            guid = file.substr(at + 35, 32);
            joined.resize(number(at + 67));
            const std::size_t offset = number(at + 71);
            const std::string portion = file.substr(at + 75, length - 75);
            joined.replace(offset, portion.size(), portion);
        }
        EXPECT_EQ(joined, packet);
        const std::string main_text(main.begin(), main.end());
        EXPECT_NE(main_text.find("xmpNote:HasExtendedXMP=\"" + guid + "\""), std::string::npos) << main_text;
        const std::unique_ptr<gchar, decltype(&g_free)> digest(
            g_compute_checksum_for_string(G_CHECKSUM_MD5, packet.c_str(), static_cast<gssize>(packet.size())),
            &g_free);
        std::string upper(digest.get());
        std::ranges::transform(upper, upper.begin(),
                               [](char c) { return static_cast<char>(std::toupper(c)); });
        EXPECT_EQ(guid, upper);
    }
}

}  // namespace
}  // namespace lumivane
