#pragma once
// Reading a JPEG file's segments and its colour profile, and rewriting the EXIF segment of a JPEG file that
// the image library encoded.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Called with each segment's marker (0xE1 for APP1, ...) and its bytes after the length field.
using JpegSegmentVisitor = std::function<void(std::uint8_t marker, const std::vector<std::uint8_t>& payload)>;

// Visits the segments before the first scan from the file's start, in order. Throws
// std::runtime_error when the file cannot be read or its segments end before the first scan.
void for_each_jpeg_segment(std::istream& file, const JpegSegmentVisitor& visit);

// The colour profile that a JPEG file's APP2 "ICC_PROFILE" segments carry.
struct JpegProfile {
    bool present = false;             // the file has at least one such segment
    std::vector<std::uint8_t> bytes;  // the segments joined by their sequence numbers; empty on a fault
    std::string fault;                // why they make no whole profile; empty when they do
};

// Reads the segments before the first scan from the file's start. Every segment of the count that
// they state must be there, once each (up to 255, where the image library reads only 100); the
// joined bytes are not checked as a profile here (colour_profile.h). Throws std::runtime_error when
// the file cannot be read or its segments end before the first scan.
JpegProfile read_jpeg_profile(std::istream& file);

// The file with the EXIF block in an APP1 "Exif" segment, in place of the one the encoder wrote, or
// before any other APP1 when it wrote none. Throws std::runtime_error when the block does not fit a
// segment or the bytes are no whole JPEG file.
std::vector<std::uint8_t> jpeg_with_exif_block(const std::vector<std::uint8_t>& file,
                                               const std::vector<std::uint8_t>& exif);

// The largest XMP packet that one JPEG segment holds after its namespace.
inline constexpr std::size_t JPEG_XMP_LIMIT = 65504;

// The file with the XMP packet in APP1 segments after its leading APP0 and APP1 segments. A packet
// that fits one segment goes in as it is; a larger one as extended XMP: the whole packet, without
// its packet wrapper, in "http://ns.adobe.com/xmp/extension/" segments, named by its MD5 digest from
// a short main packet (xmpNote:HasExtendedXMP), as readers of XMP put them together again. Throws
// std::runtime_error when the bytes are no whole JPEG file.
std::vector<std::uint8_t> jpeg_with_xmp(const std::vector<std::uint8_t>& file,
                                        const std::vector<std::uint8_t>& xmp);

// The name of an extended XMP packet, by which its main packet and its segments find each other: the
// MD5 digest of the extension, 32 upper-case hexadecimal digits.
std::string xmp_extension_digest(std::string_view extension);

}  // namespace lumivane
