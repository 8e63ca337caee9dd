#pragma once
// Reading a JPEG file's XMP whole: the main packet of its APP1 segment and, when that names one, the
// extended packet that no single segment holds, cut into "http://ns.adobe.com/xmp/extension/"
// segments (as jpeg_with_xmp writes it and as the readers and writers of XMP do).

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

struct JpegXmp {
    // The whole XMP as one packet: the main packet, with the extended one's properties when it has
    // one that is whole; empty when the file has none.
    std::vector<std::uint8_t> packet;
    // Why the extended packet was left out; empty when it was kept or there is none.
    std::string fault;
};

// Reads the segments before the first scan from the file's start. The extended packet's segments
// are joined by their offsets under the GUID that the main packet names (xmpNote:HasExtendedXMP);
// it is kept only when its segments agree on its length, cover it exactly once, and its MD5 digest
// is that GUID. Throws std::runtime_error as read_jpeg_profile.
JpegXmp read_jpeg_xmp(std::istream& file);

// The GUID that a main packet names as its extended packet's, or empty.
std::string extended_xmp_guid(std::string_view main_packet);

// One packet of both: the extended packet with the main packet's descriptions added to its RDF, less
// the note that names the extension; the extended packet alone when the main one says nothing else.
std::string merged_xmp(std::string_view main_packet, std::string_view extended_packet);

}  // namespace lumivane
