// A JPEG's XMP is read whole: the main packet and the extended packet its segments join to.

#include "imaging/extended_xmp.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "imaging/image_io.h"
#include "imaging/imaging_fixtures.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// The closing NUL belongs to the identifier: 28 characters and the NUL make 29. The length has to
// be given, since a string built from the literal alone would stop before the NUL.
const std::string MAIN_NAMESPACE("http://ns.adobe.com/xap/1.0/\0", 29);
const std::string EXTENSION_NAMESPACE("http://ns.adobe.com/xmp/extension/\0", 35);

// GLib returns a newly allocated string of lower-case hex digits, which the unique_ptr releases
// with g_free. The GUID is written in upper case, so the digits are converted.
std::string md5_guid(const std::string& bytes) {
    const std::unique_ptr<gchar, decltype(&g_free)> digest(
        g_compute_checksum_for_string(G_CHECKSUM_MD5, bytes.c_str(), static_cast<gssize>(bytes.size())),
        &g_free);
    std::string guid(digest.get());
    std::ranges::transform(guid, guid.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    return guid;
}

// Most significant byte first; each cast keeps the low eight bits. An offset of 65400, which is
// 0xFF78, becomes 00 00 FF 78.
std::string be32(std::size_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// The length field counts its own two bytes but not the marker, and has 16 bits, so a payload can
// have at most 65533 bytes. A full portion comes to 35 + 32 + 4 + 4 + 65400 = 65475.
std::string app1(const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    return std::string{'\xFF', '\xE1', static_cast<char>(length >> 8), static_cast<char>(length)} + payload;
}

// One segment of an extended packet.
struct Portion {
    std::string guid;
    // Length of the whole extended packet, repeated in each segment, not the length of `bytes`.
    std::size_t full_length;
    std::size_t offset;
    std::string bytes;
};

// The packet cut into segments of at most `portion` bytes, under its MD5 GUID.
std::vector<Portion> portions_of(const std::string& extended, std::size_t portion = 65400) {
    std::vector<Portion> portions;
    // substr shortens the last piece to what is left, and an empty packet gives no portions at
    // all.
    for (std::size_t offset = 0; offset < extended.size(); offset += portion) {
        portions.push_back({md5_guid(extended), extended.size(), offset, extended.substr(offset, portion)});
    }
    return portions;
}

// `own_properties` lands inside the opening rdf:Description tag, so it has to be attributes with a
// space in front, such as " xmp:Rating='2'".
std::string main_packet(const std::string& guid, const std::string& own_properties = {}) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
           "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" xmlns:xmpNote=\"http://ns.adobe.com/xmp/"
           "note/\"" +
           own_properties + " xmpNote:HasExtendedXMP=\"" + guid + "\"/></rdf:RDF></x:xmpmeta>";
}

// Builds JPEG files whose XMP segments can be wrong in chosen ways. The image library is
// initialised before each test because both saving and decoding go through it.
class ExtendedXmpTest : public ::testing::Test {
  protected:
    void SetUp() override { initialise_image_library(); }

    // A small JPEG with the main packet and the portions in APP1 segments after its start.
    fs::path jpeg_with(const std::string& main, const std::vector<Portion>& portions) {
        // Each call overwrites the same two files, so a test has to decode one result before it
        // builds the next.
        const fs::path plain = folder / "plain.jpg";
        save_photo(testing::pattern_photo(16, 16), plain);
        const std::string file = testing::read_file(plain);
        std::string segments = app1(MAIN_NAMESPACE + main);
        // The portions are written in the order given and with the numbers they carry, unchecked,
        // which lets a test describe damaged files.
        for (const Portion& p : portions) {
            segments += app1(EXTENSION_NAMESPACE + p.guid + be32(p.full_length) + be32(p.offset) + p.bytes);
        }
        const fs::path path = folder / "xmp.jpg";
        // The first two bytes are the JPEG's start marker, which has to stay in front of the
        // inserted segments.
        testing::write_file(path, file.substr(0, 2) + segments + file.substr(2));
        return path;
    }

    testing::TemporaryDirectory folder;
};

// The extended packet of a raw developer's file: the history that no segment holds.
std::string extended_packet() {
    // The run of 150000 letters spreads the packet over three segments of the default size and
    // gives the tests one long stretch that is found only if the pieces were joined without a gap.
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
           "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/"
           "photoshop/1.0/\"><photoshop:History>" +
           std::string(150000, 'h') + "</photoshop:History></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Each variant starts as a copy of the whole list and gets one kind of change. Reordered or
// smaller segments must still join; any other change must drop the extension, keep the main packet
// and be reported when the XMP is saved.
TEST_F(ExtendedXmpTest, SegmentsJoinOnlyWhenWhole) {
    const std::string extended = extended_packet();
    const std::string guid = md5_guid(extended);
    const std::vector<Portion> whole = portions_of(extended);
    // The variants below change the elements 1 and 2, so the test stops here if there are fewer
    // pieces.
    ASSERT_EQ(whole.size(), 3U);
    std::vector<Portion> missing = whole;
    // Without the middle piece, bytes 65400 to 130800 are missing, the range that the expected
    // message names.
    missing.erase(missing.begin() + 1);
    std::vector<Portion> other_guid = whole;
    for (Portion& p : other_guid) {
        // All portions get the other GUID, so none belongs to the packet that the main XMP names.
        p.guid = md5_guid("another packet");
    }
    std::vector<Portion> altered = whole;
    // Replaces one 'h' by an 'x'. Offsets and lengths still fit, so nothing but the checksum can
    // notice it.
    altered[2].bytes[10] = 'x';
    std::vector<Portion> lengths = whole;
    // One segment now claims a packet one byte longer than the others do.
    lengths[1].full_length += 1;
    std::vector<Portion> shuffled = {whole[2], whole[0], whole[1]};
    std::vector<Portion> cut_end = whole;
    cut_end.pop_back();
    std::vector<Portion> small_pieces = portions_of(extended, 1000);

    const struct {
        const char* name;
        std::vector<Portion> portions;
        const char* fault;  // nullptr: the extended packet is kept
    } cases[] = {
        {"whole", whole, nullptr},
        {"segments out of order", shuffled, nullptr},
        {"smaller segments", small_pieces, nullptr},
        {"a missing piece", missing, "its bytes 65400 to 130800 of"},
        {"the last piece missing", cut_end, "are missing"},
        {"a wrong GUID", other_guid, "another GUID"},
        {"bytes that do not match the GUID", altered, "MD5"},
        {"lengths that disagree", lengths, "disagree on its length"},
        {"no segments", {}, "none of its segments"},
    };
    for (const auto& c : cases) {
        const Photo photo = decode_photo(jpeg_with(
            main_packet(guid, " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\""), c.portions));
        const std::string xmp(photo.metadata().xmp.begin(), photo.metadata().xmp.end());
        EXPECT_NE(xmp.find("xmp:Rating=\"4\""), std::string::npos) << c.name << ": the main packet stays";
        // The reference to the extension goes in both outcomes: after a merge it is no longer
        // needed, and after a loss it would point to nothing.
        EXPECT_EQ(xmp.find("HasExtendedXMP"), std::string::npos) << c.name << ": " << xmp.substr(0, 400);
        if (c.fault == nullptr) {
            EXPECT_NE(xmp.find(std::string(150000, 'h')), std::string::npos) << c.name;
            EXPECT_TRUE(photo.metadata().warnings.empty()) << c.name;
            EXPECT_TRUE(photo.metadata().kept_metadata_warnings.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(xmp.find("photoshop:History"), std::string::npos) << c.name;
        // The loss concerns only a result that keeps the XMP: its save names it.
        EXPECT_TRUE(photo.metadata().warnings.empty()) << c.name;
        // A save without kept metadata loses nothing by the fault, so it returns no messages.
        EXPECT_TRUE(save_photo(photo, folder / "plain.png", {}).empty()) << c.name;
        const std::vector<std::string> left_out =
            save_photo(photo, folder / "kept.png", {std::nullopt, KeptMetadata::All});
        // Exactly one message, and the test ends here otherwise, because the next lines read the
        // first element.
        ASSERT_EQ(left_out.size(), 1U) << c.name;
        EXPECT_NE(left_out[0].find("extended XMP"), std::string::npos) << c.name;
        EXPECT_NE(left_out[0].find(c.fault), std::string::npos) << c.name << ": " << left_out[0];
    }
}

// What the writer makes of a large packet reads back as that packet, and goes on whole into a result
// of any format.
TEST_F(ExtendedXmpTest, LargeXmpComesBackWholeFromOurOwnJpeg) {
    // The packet is too long for a single APP1 segment, whose length field has 16 bits, so the
    // writer has to split it and the reader has to join it again to the same bytes.
    const std::string packet = extended_packet();
    PhotoMetadata metadata;
    metadata.xmp.assign(packet.begin(), packet.end());
    const fs::path jpeg = folder / "large.jpg";
    save_photo(testing::pattern_photo(16, 16).with_metadata(metadata), jpeg,
               {std::nullopt, KeptMetadata::All});
    const Photo photo = decode_photo(jpeg);
    EXPECT_EQ(photo.metadata().xmp, metadata.xmp);
    EXPECT_TRUE(photo.metadata().warnings.empty());
    for (const char* name : {"again.jpg", "again.png", "again.tif"}) {
        // Saves the decoded photo, not the first one, so the packet passes through reader and
        // writer once more.
        save_photo(photo, folder / name, {std::nullopt, KeptMetadata::All});
        EXPECT_EQ(decode_photo(folder / name).metadata().xmp, metadata.xmp) << name;
    }
}

TEST(ExtendedXmpText, TheMainPacketNamesItsExtensionAndMergesIntoIt) {
    // The GUID may stand as an attribute, as here, or as an element, as in the next check; a
    // packet without one gives an empty string.
    EXPECT_EQ(extended_xmp_guid(main_packet("0123456789ABCDEF0123456789ABCDEF")),
              "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(
        extended_xmp_guid("<x:xmpmeta><xmpNote:HasExtendedXMP>ABC</xmpNote:HasExtendedXMP></x:xmpmeta>"),
        "ABC");
    EXPECT_EQ(extended_xmp_guid("<x:xmpmeta/>"), "");
    const std::string extended = extended_packet();
    // A main packet that only names the extension adds nothing to it.
    EXPECT_EQ(merged_xmp(main_packet("G"), extended), extended);
    // The rating has single quotes and must come over unchanged, quotes included.
    const std::string merged = merged_xmp(main_packet("G", " xmp:Rating='2'"), extended);
    EXPECT_NE(merged.find("xmp:Rating='2'"), std::string::npos);
    EXPECT_EQ(merged.find("HasExtendedXMP"), std::string::npos);
    // The merged text still ends like one packet, so the property went inside it and was not
    // appended behind.
    EXPECT_TRUE(merged.ends_with("</rdf:RDF></x:xmpmeta>"));
}

}  // namespace
}  // namespace lumivane
