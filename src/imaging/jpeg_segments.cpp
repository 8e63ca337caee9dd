/*
 * Reads a JPEG file's header segments from a stream, and rewrites an encoded file in memory with a
 * new EXIF or XMP segment. The stream side is one walk over the segments that hands each payload
 * to a visitor; the profile reader is such a visitor and collects numbered pieces before joining
 * them. The rewriting side walks the bytes of a finished file by its segment lengths to find one
 * place, then builds a new vector from the part before it, the new segments and the rest. Every
 * length field counts its own two bytes, which is why 2 is added or taken off throughout.
 */
#include "imaging/jpeg_segments.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace lumivane {

namespace {

// JPEG stores its numbers high byte first, so the bytes 0x01 0x2C give 300 on any machine. The
// caller must have two readable bytes.
std::uint16_t read_be16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t START_OF_IMAGE = 0xD8;
constexpr std::uint8_t START_OF_SCAN = 0xDA;
constexpr std::uint8_t END_OF_IMAGE = 0xD9;
constexpr std::uint8_t APP2 = 0xE2;
// The length is given outright so that the closing zero byte counts as part of the signature; a
// plain literal would end before it.
constexpr std::string_view PROFILE_SIGNATURE{"ICC_PROFILE\0", 12};
constexpr std::size_t MAXIMUM_PROFILE_SEGMENTS = 255;

// These markers have no length field after them, so a walk must not try to read one.
bool is_standalone_marker(std::uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);  // TEM, RSTn
}

}  // namespace

void for_each_jpeg_segment(std::istream& file, const JpegSegmentVisitor& visit) {
    // Holds the segment's first four bytes: 0xFF, the marker, then the two length bytes.
    std::array<std::uint8_t, 4> head{};
    if (!file.read(reinterpret_cast<char*>(head.data()), 2) || head[0] != MARKER ||
        head[1] != START_OF_IMAGE) {
        throw std::runtime_error("no JPEG file");
    }
    // One buffer serves every segment and is overwritten by the next, so a visitor must copy what
    // it wants to keep.
    std::vector<std::uint8_t> payload;
    for (;;) {
        // Stray bytes between segments are passed over, as JPEG decoders do: real cameras' and
        // editors' files carry them.
        do {
            if (!file.read(reinterpret_cast<char*>(head.data()), 1)) {
                throw std::runtime_error("the JPEG file's segments end before its image data");
            }
        } while (head[0] != MARKER);
        if (!file.read(reinterpret_cast<char*>(head.data() + 1), 1)) {
            throw std::runtime_error("the JPEG file's segments end before its image data");
        }
        // With FF FF FF E1, the first FF ends the search above, the next two are passed over here
        // and the marker is E1.
        while (head[1] == MARKER) {  // fill bytes before a marker
            if (!file.read(reinterpret_cast<char*>(head.data() + 1), 1)) {
                throw std::runtime_error("the JPEG file's segments end before its image data");
            }
        }
        // Entropy-coded data follows a scan header and cannot be walked by lengths. An end marker
        // before any scan also ends the walk normally, without an exception.
        if (head[1] == START_OF_SCAN || head[1] == END_OF_IMAGE) {
            return;
        }
        if (is_standalone_marker(head[1])) {
            continue;
        }
        if (!file.read(reinterpret_cast<char*>(head.data() + 2), 2)) {
            throw std::runtime_error("the JPEG file's segments end before its image data");
        }
        const std::size_t length = read_be16(head.data() + 2);
        // A length below 2 cannot even cover its own field, and the subtraction below would wrap
        // round to a huge size.
        if (length < 2) {
            throw std::runtime_error("the JPEG file has a segment of a false length");
        }
        // A length of 16 leaves 14 payload bytes; a length of 2 gives an empty payload, which is
        // still visited.
        payload.resize(length - 2);
        if (!file.read(reinterpret_cast<char*>(payload.data()),
                       static_cast<std::streamsize>(payload.size()))) {
            throw std::runtime_error("the JPEG file's segments end before its image data");
        }
        visit(head[1], payload);
    }
}

JpegProfile read_jpeg_profile(std::istream& file) {
    // Pieces are kept by sequence number, since the segments may stand in any order in the file.
    // Both numbers are single bytes, so 255 slots hold every sequence number that passes the
    // checks below.
    std::array<std::vector<std::uint8_t>, MAXIMUM_PROFILE_SEGMENTS> pieces;
    std::array<bool, MAXIMUM_PROFILE_SEGMENTS> seen{};
    JpegProfile profile;
    int count = 0;
    for_each_jpeg_segment(file, [&](std::uint8_t marker, const std::vector<std::uint8_t>& payload) {
        // The size is tested first so that the comparison and the two number bytes after the
        // signature stay inside the payload: 12 + 2 = 14 bytes at least.
        if (marker != APP2 || payload.size() < PROFILE_SIGNATURE.size() + 2 ||
            std::memcmp(payload.data(), PROFILE_SIGNATURE.data(), PROFILE_SIGNATURE.size()) != 0) {
            return;
        }
        profile.present = true;
        const int sequence = payload[PROFILE_SIGNATURE.size()];
        const int stated_count = payload[PROFILE_SIGNATURE.size() + 1];
        // The first profile segment sets the count that the others must repeat. A stated count of
        // 0 fails the test below, as no sequence number from 1 up can fit it.
        if (count == 0) {
            count = stated_count;
        }
        // This test must come before the array accesses: it keeps sequence - 1 between 0 and 254.
        // The walk goes on after a fault, and a later fault replaces the text of an earlier one.
        if (stated_count != count || sequence < 1 || sequence > count) {
            profile.fault = "its segments disagree on their number";
        } else if (seen[static_cast<std::size_t>(sequence - 1)]) {
            profile.fault = "its segment " + std::to_string(sequence) + " is there twice";
        } else {
            seen[static_cast<std::size_t>(sequence - 1)] = true;
            pieces[static_cast<std::size_t>(sequence - 1)].assign(
                payload.begin() + static_cast<std::ptrdiff_t>(PROFILE_SIGNATURE.size() + 2), payload.end());
        }
    });
    if (!profile.present) {
        return profile;
    }
    // Runs only if no segment was faulty, and stops at the first gap: with segments 1 and 3 of 3,
    // the fault names segment 2 of 3.
    for (int sequence = 1; profile.fault.empty() && sequence <= count; ++sequence) {
        if (!seen[static_cast<std::size_t>(sequence - 1)]) {
            profile.fault =
                "its segment " + std::to_string(sequence) + " of " + std::to_string(count) + " is missing";
        }
    }
    if (profile.fault.empty()) {
        for (int sequence = 1; sequence <= count; ++sequence) {
            const std::vector<std::uint8_t>& piece = pieces[static_cast<std::size_t>(sequence - 1)];
            profile.bytes.insert(profile.bytes.end(), piece.begin(), piece.end());
        }
    }
    return profile;
}

// The library writes EXIF from the image's own fields, so the tags of a photo's EXIF that it was
// not loaded with would be dropped: the result's own block replaces the one it wrote (JPEG's APP1
// "Exif" segment, before any other APP1 when it wrote none).
std::vector<std::uint8_t> jpeg_with_exif_block(const std::vector<std::uint8_t>& file,
                                               const std::vector<std::uint8_t>& exif) {
    constexpr std::size_t MAXIMUM_SEGMENT = 65535;
    constexpr std::uint8_t APP0 = 0xE0;
    constexpr std::uint8_t APP1 = 0xE1;
    // The length field is 16 bits and counts itself, so the block may have at most 65533 bytes.
    if (exif.size() + 2 > MAXIMUM_SEGMENT) {
        throw std::runtime_error("the photo's EXIF data is too large for a JPEG file");
    }
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) {
        throw std::runtime_error("the JPEG encoder gave no JPEG file");
    }
    // Just after the start marker, which is where the block goes when the file has neither APP0
    // nor an Exif segment.
    std::size_t insert_at = 2;
    std::size_t replaced_size = 0;
    // Each step is at least 2 bytes, so the loop comes to an end. An APP0 at 2 with length 16
    // takes 18 bytes, which moves both the position and the insertion point to 20.
    for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != START_OF_SCAN;) {
        const std::size_t size = 2 + read_be16(file.data() + at + 2);
        if (file[at + 1] == APP0) {
            insert_at = at + size;
        } else if (file[at + 1] == APP1 && at + 10 <= file.size() &&
                   std::memcmp(file.data() + at + 4, "Exif", 4) == 0) {
            insert_at = at;
            replaced_size = size;
            break;
        }
        at += size;
    }
    // A segment length may point past the end of the file; the iterators below would then leave
    // the vector.
    if (insert_at + replaced_size > file.size()) {
        throw std::runtime_error("the JPEG encoder gave a damaged file");
    }
    std::vector<std::uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(insert_at));
    const std::size_t length = exif.size() + 2;
    // The block follows the length as it is, so it must already begin with its "Exif" identifier.
    // A block of 298 bytes gives length 300, written as 0x01 0x2C.
    out.insert(out.end(),
               {0xFF, APP1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(insert_at + replaced_size), file.end());
    return out;
}

namespace {

constexpr std::size_t MAXIMUM_SEGMENT_LENGTH = 65535;  // the length field counts itself
constexpr std::string_view XMP_NAMESPACE{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view EXTENDED_XMP_NAMESPACE{"http://ns.adobe.com/xmp/extension/\0", 35};
// The part of the extended packet in one segment, as the readers and writers of XMP cut it.
constexpr std::size_t EXTENDED_XMP_PORTION = 65400;
constexpr std::uint8_t APP0_MARKER = 0xE0;
constexpr std::uint8_t APP1_MARKER = 0xE1;

// Writes one APP1 segment from parts laid end to end. The length is summed first because it stands
// before the data. It is cut to 16 bits without a check, so callers must keep the parts to 65533
// bytes together.
void append_segment(std::vector<std::uint8_t>& out, std::initializer_list<std::string_view> parts) {
    std::size_t length = 2;
    for (const std::string_view part : parts) {
        length += part.size();
    }
    out.insert(out.end(), {MARKER, APP1_MARKER, static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(length)});
    for (const std::string_view part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
}

std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The packet without its "<?xpacket ...?>" wrapper and the padding before its end.
std::string_view without_packet_wrapper(std::string_view packet) {
    // A beginning without its closing "?>" leaves the packet as it is. The end is searched from
    // the back, so that only the last such mark cuts the text.
    const std::size_t begin = packet.find("<?xpacket begin");
    if (begin != std::string_view::npos) {
        const std::size_t after = packet.find("?>", begin);
        packet = after == std::string_view::npos ? packet : packet.substr(after + 2);
    }
    const std::size_t end = packet.rfind("<?xpacket end");
    if (end != std::string_view::npos) {
        packet = packet.substr(0, end);
    }
    const std::size_t first = packet.find_first_not_of(" \t\r\n");
    const std::size_t last = packet.find_last_not_of(" \t\r\n");
    // A packet of nothing but white space gives an empty view; the subtraction would be
    // meaningless there.
    return first == std::string_view::npos ? std::string_view() : packet.substr(first, last - first + 1);
}

// High byte first: 65400 becomes 00 00 FF 78. Higher bits are dropped, so the caller must make
// sure that the value fits 32 bits.
std::array<char, 4> be32(std::size_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

}  // namespace

std::vector<std::uint8_t> jpeg_with_xmp(const std::vector<std::uint8_t>& file,
                                        const std::vector<std::uint8_t>& xmp) {
    if (file.size() < 4 || file[0] != MARKER || file[1] != START_OF_IMAGE) {
        throw std::runtime_error("the JPEG encoder gave no JPEG file");
    }
    std::size_t insert_at = 2;
    // Passing the leading APP0 and APP1 segments keeps JFIF and EXIF data ahead of the XMP. XMP
    // segments already there are passed as well, not replaced.
    while (insert_at + 4 <= file.size() && file[insert_at] == MARKER &&
           (file[insert_at + 1] == APP0_MARKER || file[insert_at + 1] == APP1_MARKER)) {
        insert_at += 2 + read_be16(file.data() + insert_at + 2);
    }
    if (insert_at > file.size()) {
        throw std::runtime_error("the JPEG encoder gave a damaged file");
    }
    std::vector<std::uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(insert_at));
    if (xmp.size() <= JPEG_XMP_LIMIT) {
        append_segment(out, {XMP_NAMESPACE, text_of(xmp)});
    } else {
        // The wrapper comes off before the size check and the digest, because both must describe
        // exactly the bytes that are cut into segments below.
        const std::string_view extended = without_packet_wrapper(text_of(xmp));
        // The full length and the offsets are written as 32-bit numbers.
        if (extended.size() > UINT32_MAX) {
            throw std::runtime_error("the photo's XMP data is too large for a JPEG file");
        }
        const std::string guid = xmp_extension_digest(extended);
        const std::string main =
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
            "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" xmlns:xmpNote=\"http://ns.adobe.com/xmp/"
            "note/\" xmpNote:HasExtendedXMP=\"" +
            guid + "\"/></rdf:RDF></x:xmpmeta>";
        append_segment(out, {XMP_NAMESPACE, main});
        const std::array<char, 4> full_length = be32(extended.size());
        // A packet of 150000 bytes is cut at offsets 0, 65400 and 130800, the last portion being
        // 19200 bytes. Each segment repeats the digest and the full length, so a reader can match
        // and place it by itself.
        for (std::size_t offset = 0; offset < extended.size(); offset += EXTENDED_XMP_PORTION) {
            const std::array<char, 4> at = be32(offset);
            append_segment(out, {EXTENDED_XMP_NAMESPACE,
                                 guid,
                                 {full_length.data(), full_length.size()},
                                 {at.data(), at.size()},
                                 extended.substr(offset, EXTENDED_XMP_PORTION)});
        }
    }
    // 29 is the size of the namespace with its zero byte, and 2 that of the length field; changing
    // either limit alone stops the build.
    static_assert(29 + JPEG_XMP_LIMIT + 2 == MAXIMUM_SEGMENT_LENGTH);
    // The digest takes 32 bytes, and the full length and offset 4 each.
    static_assert(35 + 32 + 8 + EXTENDED_XMP_PORTION + 2 <= MAXIMUM_SEGMENT_LENGTH);
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(insert_at), file.end());
    return out;
}

std::string xmp_extension_digest(std::string_view extension) {
    // GLib allocates the text, so g_free must release it, which the pointer also does if the copy
    // below throws.
    const std::unique_ptr<gchar, decltype(&g_free)> digest(
        g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(extension.data()),
                                    extension.size()),
        &g_free);
    std::string text(digest.get());
    // GLib writes the digits in lower case. Only a to f are changed, without regard to the locale.
    std::ranges::transform(text, text.begin(), [](char c) {
        return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return text;
}

}  // namespace lumivane
