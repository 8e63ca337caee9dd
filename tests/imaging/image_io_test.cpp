/*
 * Tests reading and decoding of image files: size and format from the header, pixels as plain RGB,
 * and errors for whatever is damaged or no photo. Most inputs are written to a temporary folder
 * and read back from there. Where the library's writer cannot produce a wanted file, helpers put
 * JPEG, PNG and TIFF files together byte by byte or change encoded ones. Lossless formats are
 * compared exactly, while JPEG results are compared with a tolerance or with another decoded JPEG.
 */
#include "imaging/image_io.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vips/vips8>

#include "imaging/imaging_fixtures.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using vips::VImage;

// Gives each test an initialised image library and a temporary folder of its own.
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

// Copies the pixels into a vector, the type that image_from_bytes() takes and that the expected
// values below are written in.
std::vector<std::uint8_t> photo_bytes(const Photo& photo) {
    return {photo.pixels().begin(), photo.pixels().end()};
}

TEST_F(ImageIoTest, InitialisingTwiceIsHarmless) {
    // SetUp() has already made the first call, so these are the second and the third.
    initialise_image_library();
    initialise_image_library();
}

TEST_F(ImageIoTest, SizeComesFromTheHeaderOfEachFormat) {
    // Width and height differ, so a reader that swapped them would fail.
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
        // 40 and 12 are the sizes of the two kinds of BMP info header. The short one stores width
        // and height in 16 bits each, the long one in 32.
        int header_bytes;
        // A BMP marks rows stored from the top by a negative height, yet the size read must be 7
        // and not -7.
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
    // In a BMP with the 40-byte header the width starts at byte 18 and the height at byte 22,
    // lowest byte first. 100000 is 0x0186A0, stored as A0 86 01, and 90000 is 0x015F90, stored as
    // 90 5F 01. The fourth bytes, 21 and 25, stay zero from the 2 x 2 bitmap.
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
    // The same file whose size can be read has no rows, so decoding it must be an error.
    EXPECT_THROW(decode_photo(folder / "huge.bmp"), std::runtime_error);
}

TEST_F(ImageIoTest, BmpDecodesInEitherRowOrder) {
    const Photo photo = testing::pattern_photo(13, 7);
    // The pixels must come out top row first either way; a reader that ignored the order would
    // return the photo upside down.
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
    // The two letters and twelve zeros fill the 14-byte file header, so the 7 becomes the size of
    // the info header, which no BMP has.
    testing::write_file(folder / "bad_header.bmp",
                        std::string("BM") + std::string(12, '\0') + "\x07" + std::string(40, '\0'));
    // A well-formed drawing, refused because it is no photo format.
    testing::write_file(folder / "drawing.svg",
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
    // A folder with an image's name must give the same kind of error as a missing file.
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
        // Reached when nothing was thrown; without it the test would pass though a text file had
        // been decoded.
        FAIL() << "decoded a text file";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("text.png"), std::string::npos) << error.what();
    }
}

// The noisy pixels compress badly, so the half that is cut off carries a good part of the picture.
TEST_F(ImageIoTest, TruncatedFilesFailInsteadOfDecodingGrey) {
    const Photo photo = testing::noisy_photo(300, 200);
    for (const SaveFormat format : {SaveFormat::Png, SaveFormat::Jpeg, SaveFormat::Webp}) {
        const std::vector<std::uint8_t> encoded = encode_photo(photo, format);
        const fs::path path = folder / "truncated";
        testing::write_file(path, std::string(encoded.begin(), encoded.begin() + encoded.size() / 2));
        EXPECT_THROW(decode_photo(path), std::runtime_error) << static_cast<int>(format);
    }
    // 5000 bytes are far too few for 300 x 200 pixels, though the header is complete and states
    // the full size.
    testing::write_file(folder / "truncated.bmp", testing::bmp_file(photo, 40, false).substr(0, 5000));
    EXPECT_THROW(decode_photo(folder / "truncated.bmp"), std::runtime_error);
}

TEST_F(ImageIoTest, ATruncatedSmallPngFailsEveryTime) {
    // Threaded reading lost this read error about every other time.
    const std::vector<std::uint8_t> encoded = encode_photo(testing::noisy_photo(20, 10), SaveFormat::Png);
    const fs::path path = folder / "truncated.png";
    testing::write_file(path, std::string(encoded.begin(), encoded.begin() + encoded.size() / 2));
    constexpr int ATTEMPTS = 20;
    // An error that depends on the timing of threads can slip through a single attempt, so the
    // same file is decoded again and again.
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        EXPECT_THROW(decode_photo(path), std::runtime_error) << "attempt " << attempt;
    }
}

// The bytes of a JPEG file, segment by segment up to its scan: (start, marker, length with marker).
struct JpegSegment {
    std::size_t start;
    unsigned char marker;
    std::size_t bytes;
};

// Starts behind the two-byte start marker. A segment's length field counts itself but not the
// marker, so a stored length of 16 means 18 bytes to the next segment. The walk ends with the scan
// header, 0xDA, because the compressed data after it has no length to step over.
std::vector<JpegSegment> jpeg_segments_before_scan(const std::string& jpeg) {
    std::vector<JpegSegment> segments;
    for (std::size_t at = 2; at + 4 <= jpeg.size();) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        // The casts matter where char is signed: a length byte of 0x80 or more would otherwise
        // count as negative.
        const std::size_t length =
            static_cast<unsigned char>(jpeg[at + 2]) * 256U + static_cast<unsigned char>(jpeg[at + 3]);
        segments.push_back({at, marker, 2 + length});
        if (marker == 0xDA) {
            break;
        }
        at += 2 + length;
    }
    return segments;
}

// High byte first, the order in JPEG and PNG files: 300 becomes 01 2C.
std::string big_endian_16(int value) {
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

// A JPEG cut after its scan header, whose frame header claims width x height: no pixel data at all.
std::string header_only_jpeg(const std::string& jpeg, int width, int height) {
    std::string out;
    for (const JpegSegment& segment : jpeg_segments_before_scan(jpeg)) {
        std::string bytes = jpeg.substr(segment.start, segment.bytes);
        // Frame headers of baseline (0xC0) and progressive (0xC2) files.
        if (segment.marker == 0xC0 || segment.marker == 0xC2) {
            // Marker, length and sample precision take the first five bytes of the segment; then
            // come the height and the width, two bytes each and in that order.
            bytes.replace(5, 4, big_endian_16(height) + big_endian_16(width));
        }
        out += bytes;
    }
    return jpeg.substr(0, 2) + out + "\xFF\xD9";
}

// The JPEG with what cameras' files carry and decoders warn of without harm: an unknown APP9 segment,
// then three stray bytes before the next marker.
std::string with_stray_bytes(const std::string& jpeg) {
    // The insertion point is the start of the second segment. at() throws if the file has fewer
    // than two.
    const std::size_t second = jpeg_segments_before_scan(jpeg).at(1).start;
    // The length 6 stands for its own two bytes and "ABCD". The stray bytes need an explicit count
    // because they begin with zeros, at which a string made from the literal alone would end.
    return jpeg.substr(0, second) + "\xFF\xE9" + big_endian_16(6) + "ABCD" + std::string("\0\0\x12", 3) +
           jpeg.substr(second);
}

// The JPEG with zeros in place of the second half of its file, as a copy that broke off leaves a file
// of the full length: the zeros decode as data, and no end marker follows them.
std::string with_zeroed_tail(const std::string& jpeg) {
    // The number of zeros is the total less the kept half, which keeps an odd length too: 101
    // bytes become 50 and 51 zeros.
    return jpeg.substr(0, jpeg.size() / 2) + std::string(jpeg.size() - jpeg.size() / 2, '\0');
}

// The two 16-bit halves, the upper one first.
std::string be32(std::uint32_t value) {
    return big_endian_16(static_cast<int>(value >> 16)) + big_endian_16(static_cast<int>(value & 0xFFFF));
}

// An 8-bit RGB PNG of the given size with the given compressed data as its one IDAT chunk.
std::string png_file(std::uint32_t width, std::uint32_t height, const std::string& idat_data) {
    // A PNG chunk is length, type, data and checksum. The length counts the data alone, while the
    // checksum covers type and data, so the file is well formed around whatever compressed data a
    // test puts in.
    const auto chunk = [](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
    };
    const std::string header = be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};  // 8-bit RGB
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + chunk("IDAT", idat_data) + chunk("IEND", "");
}

// compressBound gives the most room the result can need. compress() replaces `size` by the length
// actually written, to which the string is then cut. The result has zlib's header and checksum, as
// a PNG's image data needs.
std::string deflated(const std::string& raw) {
    std::string out(compressBound(raw.size()), '\0');
    uLongf size = out.size();
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    out.resize(size);
    return out;
}

// An uncompressed RGB TIFF of 64 x 64 noisy pixels in four strips of 16 rows, the directory first.
std::string strip_tiff() {
    constexpr std::uint32_t SIDE = 64;
    constexpr std::uint32_t STRIP_ROWS = 16;
    constexpr std::uint32_t STRIP_BYTES = SIDE * 3 * STRIP_ROWS;
    // Takes values up to 0xFFFF; le32 splits larger ones in two before calling it.
    const auto le16 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    const auto le32 = [&](std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    // Must equal the number of entry() calls below, since every later offset is computed from it.
    constexpr std::uint32_t ENTRIES = 9;
    // Header 8, entry count 2, nine entries of 12 and the link to a next directory 4: 122 bytes.
    // So the bit depths start at 122, the strip offsets at 128, the byte counts at 144 and the
    // pixels at 160.
    constexpr std::uint32_t EXTRA = 8 + 2 + ENTRIES * 12 + 4;  // after the directory
    constexpr std::uint32_t BITS_AT = EXTRA;
    constexpr std::uint32_t OFFSETS_AT = BITS_AT + 6;
    constexpr std::uint32_t COUNTS_AT = OFFSETS_AT + 16;
    constexpr std::uint32_t DATA_AT = COUNTS_AT + 16;
    // One directory entry of 12 bytes. The last field holds the value itself if it fits in four
    // bytes, and otherwise the file offset where the values stand, as for the bit depths and the
    // two strip lists.
    const auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value) {
        return le16(tag) + le16(type) + le32(count) + le32(value);
    };
    // "II" announces little-endian numbers, and the directory follows at byte 8, right behind this
    // header.
    std::string out = std::string("II*\0", 4) + le32(8) + le16(ENTRIES);
    // TIFF wants the entries in ascending order of their tags. They state the size, three 8-bit
    // samples per pixel, no compression and RGB; the closing zero means that no other directory
    // follows.
    out += entry(256, 4, 1, SIDE) + entry(257, 4, 1, SIDE) + entry(258, 3, 3, BITS_AT) + entry(259, 3, 1, 1) +
           entry(262, 3, 1, 2) + entry(273, 4, 4, OFFSETS_AT) + entry(277, 3, 1, 3) +
           entry(278, 4, 1, STRIP_ROWS) + entry(279, 4, 4, COUNTS_AT) + le32(0);
    out += le16(8) + le16(8) + le16(8);
    for (std::uint32_t strip = 0; strip < 4; ++strip) {
        // Each strip takes 64 * 3 * 16 = 3072 bytes, so the strips begin at 160, 3232, 6304 and
        // 9376.
        out += le32(DATA_AT + strip * STRIP_BYTES);
    }
    for (std::uint32_t strip = 0; strip < 4; ++strip) {
        out += le32(STRIP_BYTES);
    }
    const Photo pixels = testing::noisy_photo(SIDE, SIDE);
    // The strips hold consecutive rows without gaps, so the photo's bytes can be appended as they
    // are.
    return out + std::string(pixels.pixels().begin(), pixels.pixels().end());
}

// Every kind of damage fails, before a grey photo can come out of it; a file that holds far less
// data than its header claims fails without decoding what is not there.
TEST_F(ImageIoTest, DamagedPhotosFail) {
    const Photo photo = testing::noisy_photo(300, 200);
    const auto encoded = [&](SaveFormat format) {
        const std::vector<std::uint8_t> bytes = encode_photo(photo, format);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string jpeg = encoded(SaveFormat::Jpeg);
    // Interlaced writing is what makes the library produce a progressive JPEG; encode_photo is not
    // asked for one here.
    const std::string progressive_jpeg = testing::read_file(
        write_image(testing::image_from_bytes(photo_bytes(photo), photo.width(), photo.height(), 3),
                    "progressive.jpg", VImage::option()->set("interlace", true)));
    const std::string webp = encoded(SaveFormat::Webp);
    std::string png_rows;  // the photo's rows, each with filter byte 0 ("none")
    for (int y = 0; y < photo.height(); ++y) {
        png_rows += '\0';
        png_rows.append(reinterpret_cast<const char*>(photo.row(y)), photo.row_bytes());
    }
    const std::string png_data = deflated(png_rows);
    const std::string tiff = strip_tiff();
    const std::string bmp = testing::bmp_file(photo, 40, false);
    // The PNG that ends early has a correct chunk length and checksum, so the damage shows only
    // when its data is inflated. The TIFF loses 64 * 3 * 16 bytes, exactly its last strip, while
    // its directory still lists four. The header-only files claim up to 60000 x 60000 pixels with
    // next to no data.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;  // part of the message; "" when the library's own text is all there is
    } cases[] = {
        {"cut_with_end_marker.jpg", jpeg.substr(0, jpeg.size() / 2) + "\xFF\xD9", "damaged or incomplete"},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), "damaged or incomplete"},
        {"header_only.jpg", header_only_jpeg(jpeg, 10000, 10000), "cut short"},
        // A progressive file's decoder would take the whole claimed size before it found the data missing.
        {"header_only_progressive.jpg", header_only_jpeg(progressive_jpeg, 25000, 25000), "cut short"},
        // A harmless first warning hides nothing that follows it.
        {"stray_bytes_then_cut_with_end_marker.jpg",
         with_stray_bytes(jpeg).substr(0, jpeg.size() / 2) + "\xFF\xD9", "damaged or incomplete"},
        {"stray_bytes_then_zeros.jpg", with_zeroed_tail(with_stray_bytes(jpeg)), "damaged or incomplete"},
        {"header_only.png", png_file(60000, 60000, deflated(std::string(1801, '\0'))), "cut short"},
        {"idat_ends_early.png", png_file(300, 200, png_data.substr(0, png_data.size() / 2)),
         "damaged or incomplete"},
        {"truncated.webp", webp.substr(0, webp.size() / 2), ""},
        {"missing_strip.tif", tiff.substr(0, tiff.size() - 64 * 3 * 16), "damaged or incomplete"},
        {"short.bmp", bmp.substr(0, bmp.size() - 1000), "cut short"},
    };
    for (const auto& c : cases) {
        testing::write_file(folder / c.name, c.bytes);
        try {
            decode_photo(folder / c.name);
            // Does not end the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << " decoded";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.name), std::string::npos) << error.what();
            // An empty reason is found in any text, so for such a case the file's name is all that
            // is checked.
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
    // The undamaged files decode.
    testing::write_file(folder / "whole.tif", tiff);
    // Shows that strip_tiff(), and png_file() below, build readable files, so the cases above fail
    // through their damage and not through a mistake in building them.
    EXPECT_EQ(decode_photo(folder / "whole.tif"), testing::noisy_photo(64, 64));
    testing::write_file(folder / "whole.png", png_file(300, 200, png_data));
    EXPECT_EQ(decode_photo(folder / "whole.png"), photo);
}

// Warnings that files of real cameras carry leave the pixels whole: such a photo opens, wherever
// the stray bytes stand.
TEST_F(ImageIoTest, JpegWithStrayBytesAndAnUnknownSegmentOpens) {
    // JPEG changes noisy pixels, so the reference is the decoded clean file and not this photo.
    const Photo photo = testing::noisy_photo(120, 80);
    const std::vector<std::uint8_t> bytes = encode_photo(photo, SaveFormat::Jpeg);
    const std::string jpeg(bytes.begin(), bytes.end());
    const fs::path clean = folder / "clean.jpg";
    testing::write_file(clean, jpeg);
    const std::string end_marker = "\xFF\xD9";
    // The second case cuts off the last two bytes and puts them back behind the stray ones, which
    // is right only if they are the end marker.
    ASSERT_EQ(jpeg.substr(jpeg.size() - 2), end_marker);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"among_segments.jpg", with_stray_bytes(jpeg)},
        {"also_before_the_end.jpg",
         with_stray_bytes(jpeg).substr(0, with_stray_bytes(jpeg).size() - 2) + "\x01\x02" + end_marker},
    };
    for (const auto& c : cases) {
        testing::write_file(folder / c.name, c.bytes);
        EXPECT_EQ(decode_photo(folder / c.name), decode_photo(clean)) << c.name;
    }
}

// The least size a PNG can have follows from deflate's best ratio, which a flat photo comes near:
// such a photo is no damaged file.
TEST_F(ImageIoTest, AFlatPngCompressedAsFarAsDeflateGoesOpens) {
    const fs::path path = folder / "flat.png";
    // 2000 rows of 6001 bytes each, a filter byte of 0 and 2000 black pixels. Deflate shrinks data
    // by at most about 1032 to 1, so these 12 million bytes come to less than 12 KB or so at the
    // very best, and a limit set any higher would refuse the file.
    const std::string rows(static_cast<std::size_t>(2000 * 3 + 1) * 2000, '\0');
    std::string best(compressBound(rows.size()), '\0');
    uLongf size = best.size();
    compress2(reinterpret_cast<Bytef*>(best.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
              rows.size(), Z_BEST_COMPRESSION);
    best.resize(size);
    testing::write_file(path, png_file(2000, 2000, best));
    const Photo flat = decode_photo(path);
    EXPECT_EQ(flat.width(), 2000);
    // The last byte of the last row, so the data was decoded to its end.
    EXPECT_EQ(flat.pixels()[flat.pixels().size() - 1], 0);
}

// The decoder is handed only the part of a BMP that its pixels can use, however much follows them.
TEST_F(ImageIoTest, BmpPaddedFarBeyondItsPixelsDecodes) {
    const Photo photo = testing::pattern_photo(100, 100);
    // Adds 4 MiB that belong to no pixel; none of it may reach the photo.
    testing::write_file(folder / "padded.bmp",
                        testing::bmp_file(photo, 40, false) + std::string(1 << 22, '\x7F'));
    EXPECT_EQ(decode_photo(folder / "padded.bmp"), photo);
}

TEST_F(ImageIoTest, FormatIsToldByContent) {
    const VImage image = testing::image_from_bytes(photo_bytes(testing::pattern_photo(9, 7)), 9, 7, 3);
    const struct {
        const char* name;
        const char* format;
    } cases[] = {{"a.png", "PNG"}, {"a.jpg", "JPEG"}, {"a.webp", "WebP"}, {"a.tif", "TIFF"}};
    for (const auto& c : cases) {
        const fs::path path = write_image(image, c.name);
        // Takes the extension away, so the content is all that is left to judge by. Each round
        // replaces the file of the one before.
        fs::rename(path, folder / "no_extension");
        EXPECT_EQ(read_image_format(folder / "no_extension"), c.format);
    }
    testing::write_file(folder / "p.bmp", testing::bmp_file(testing::pattern_photo(9, 7), 40, false));
    EXPECT_EQ(read_image_format(folder / "p.bmp"), "BMP");
    // The reverse case: the name says PNG and the content does not.
    testing::write_file(folder / "text.png", "no picture");
    EXPECT_THROW(read_image_format(folder / "text.png"), std::runtime_error);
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

    // The first pixel is grey 10 with alpha 0: its grey value is repeated for all three channels
    // and the alpha is left out.
    const Photo grey_alpha =
        decode_photo(write_image(testing::image_from_bytes({10, 0, 20, 255}, 2, 1, 2), "grey_alpha.png"));
    EXPECT_EQ(photo_bytes(grey_alpha), (std::vector<std::uint8_t>{10, 10, 10, 20, 20, 20}));
}

TEST_F(ImageIoTest, PalettePngBecomesRgb) {
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const fs::path path = write_image(testing::image_from_bytes(rgb, 2, 2, 3), "palette.png",
                                      VImage::option()->set("palette", true));
    // Makes sure that the writer really stored a palette; otherwise the check below would merely
    // repeat the plain RGB case.
    ASSERT_EQ(VImage::new_from_file(path.c_str()).get_int("palette-bit-depth") > 0, true);
    EXPECT_EQ(photo_bytes(decode_photo(path)), rgb);
}

TEST_F(ImageIoTest, OrientationTagIsNotApplied) {
    const Photo photo = testing::pattern_photo(40, 20);
    // Setting a metadata field changes the image itself, so it is done on a copy of its own.
    VImage image = testing::image_from_bytes(photo_bytes(photo), 40, 20, 3).copy();
    image.set("orientation", 6);  // "rotate 90 degrees clockwise to display"
    const fs::path path = write_image(image, "rotated.jpg", VImage::option()->set("Q", 100));
    // Without the tag in the file the checks below would pass for the wrong reason.
    ASSERT_EQ(VImage::new_from_file(path.c_str()).get_int("orientation"), 6);

    const Photo decoded = decode_photo(path);
    // Applying the tag would turn the picture to 20 x 40.
    EXPECT_EQ(decoded.width(), 40);
    EXPECT_EQ(decoded.height(), 20);
    // JPEG is lossy even at quality 100, so the pixels need only be close.
    EXPECT_LT(testing::mean_absolute_difference(decoded, photo), 3.0);
}

TEST_F(ImageIoTest, CmykJpegIsConvertedToRgb) {
    // Two pixels in the order cyan, magenta, yellow, black. Four bands alone could also be RGB
    // with alpha, so the interpretation has to be set for the file to be written as CMYK.
    const VImage cmyk = testing::image_from_bytes({0, 0, 0, 0, 0, 255, 255, 0}, 2, 1, 4)
                            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
    const Photo photo = decode_photo(write_image(cmyk, "cmyk.jpg", VImage::option()->set("Q", 100)));
    ASSERT_EQ(photo.width(), 2);
    // No ink is white; full magenta and yellow is a strong red.
    EXPECT_GT(photo.pixels()[0], 240);
    // Bytes 3 and 4 are the second pixel's red and green. The limits are wide because both the
    // colour conversion and the compression shift the values.
    EXPECT_GT(photo.pixels()[3], 180);
    EXPECT_LT(photo.pixels()[4], 80);
}

// The last extension decides, in any case, and whatever is not JPEG or WebP becomes PNG, including
// "a.bmp", "a.tif" and names without an extension. ".webp" counts as such a name, because its dot
// comes first.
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
