/*
 * Collects a JPEG's XMP from its APP1 segments and returns it as one packet. read_jpeg_xmp first
 * gathers the main packet and the extension portions, grouped by GUID and sorted by offset, and
 * only then picks a group, so the segments may come in any order. That group is joined and checked
 * step by step; the first check that fails becomes the fault, and the main packet is returned
 * without its extension note. When the checks pass, merged_xmp puts the main packet's descriptions
 * into the extended packet's RDF.
 */
#include "imaging/extended_xmp.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "imaging/jpeg_segments.h"

namespace lumivane {

namespace {

constexpr std::uint8_t APP1 = 0xE1;
// The length is spelled out because the NUL belongs to the identifier: a view made from the
// pointer alone would stop at 28 bytes, not 29.
constexpr std::string_view XMP_NAMESPACE{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view EXTENDED_NAMESPACE{"http://ns.adobe.com/xmp/extension/\0", 35};
constexpr std::size_t GUID_LENGTH = 32;
// After the namespace: the GUID, the whole packet's length and this portion's offset (big-endian).
constexpr std::size_t EXTENDED_HEADER = EXTENDED_NAMESPACE.size() + GUID_LENGTH + 8;
constexpr std::string_view HAS_EXTENDED = "xmpNote:HasExtendedXMP";

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit. The bytes 00 01 00 02 give 65538.
std::uint32_t read_be32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

bool starts_with(const std::vector<std::uint8_t>& payload, std::string_view prefix) {
    // The size is compared first, so that memcmp does not read past a short payload.
    return payload.size() >= prefix.size() && std::memcmp(payload.data(), prefix.data(), prefix.size()) == 0;
}

// full_length is what this one segment claims for the whole packet; it is kept per portion so that
// the claims can be compared.
struct Portion {
    std::uint32_t full_length;
    std::string bytes;
};

// The extended packet joined from its portions (by offset), or the reason it is not whole.
std::string joined_or_fault(const std::multimap<std::uint32_t, Portion>& portions, std::string& joined) {
    // Needs at least one portion; read_jpeg_xmp creates a group only by adding a portion to it.
    const std::uint32_t full_length = portions.begin()->second.full_length;
    // One past the last byte joined so far. With a stated length of 100, 40 bytes at offset 0 and
    // the next portion at 60, reached is 40 and bytes 40 to 60 are reported missing, the end not
    // included.
    std::uint64_t reached = 0;
    for (const auto& [offset, portion] : portions) {
        if (portion.full_length != full_length) {
            return "its segments disagree on its length";
        }
        if (offset > reached) {
            return "its bytes " + std::to_string(reached) + " to " + std::to_string(offset) + " of " +
                   std::to_string(full_length) + " are missing";
        }
        if (offset < reached) {
            return "its segments overlap";
        }
        // The sum is made in 64 bits, so that it cannot wrap before it is compared with the stated
        // length.
        reached = std::uint64_t{offset} + portion.bytes.size();
        if (reached > full_length) {
            return "a segment reaches past its stated length";
        }
        joined += portion.bytes;
    }
    // The loop notices a gap only when a later portion follows it; a missing tail shows up here.
    if (reached < full_length) {
        return "its bytes " + std::to_string(reached) + " to " + std::to_string(full_length) + " are missing";
    }
    return {};
}

// The main packet without the note that names the extension: the attribute or the element.
std::string without_extension_note(std::string main) {
    const std::size_t at = main.find(HAS_EXTENDED);
    if (at == std::string::npos) {
        return main;
    }
    // The erased range starts at the '<' before the name and ends after the closing tag. Without a
    // closing tag the packet stays as it was.
    if (at > 0 && main[at - 1] == '<') {  // <xmpNote:HasExtendedXMP>GUID</xmpNote:HasExtendedXMP>
        const std::string closing = "</" + std::string(HAS_EXTENDED) + ">";
        const std::size_t end = main.find(closing, at);
        if (end != std::string::npos) {
            main.erase(at - 1, end + closing.size() - (at - 1));
        }
        return main;
    }
    // The value ends at the same kind of quote that opened it.
    const std::size_t quote = main.find_first_of("\"'", at);
    const std::size_t close =
        quote == std::string::npos ? std::string::npos : main.find(main[quote], quote + 1);
    if (close != std::string::npos) {
        // The white space before the attribute goes with it and that after it stays, so a="1"
        // NOTE="G" b="2" becomes a="1" b="2" with one blank between.
        std::size_t begin = at;
        while (begin > 0 && (main[begin - 1] == ' ' || main[begin - 1] == '\n' || main[begin - 1] == '\t' ||
                             main[begin - 1] == '\r')) {
            --begin;
        }
        main.erase(begin, close + 1 - begin);
    }
    return main;
}

// The descriptions inside the packet's rdf:RDF element, or empty when there is none.
std::string_view rdf_content(std::string_view packet) {
    // The result is a view into the packet and is valid only as long as that text lives. The last
    // closing tag is taken, so that everything up to it is included.
    const std::size_t open = packet.find("<rdf:RDF");
    const std::size_t open_end = open == std::string_view::npos ? open : packet.find('>', open);
    const std::size_t close = packet.rfind("</rdf:RDF>");
    if (open_end == std::string_view::npos || close == std::string_view::npos || close < open_end) {
        return {};
    }
    return packet.substr(open_end + 1, close - open_end - 1);
}

// True when every description is an empty element whose attributes only declare namespaces or name
// what it is about: it says nothing.
bool says_nothing(std::string_view descriptions) {
    // Text without any element counts as saying nothing, which covers a packet without RDF, too.
    std::size_t at = 0;
    while ((at = descriptions.find('<', at)) != std::string_view::npos) {
        const std::size_t end = descriptions.find('>', at);
        // A closing tag, another element or a description with content ends the test here. Once
        // the 16 characters match and '/' precedes '>', end - 1 is at least at + 16, so the length
        // computed below cannot go under zero.
        if (end == std::string_view::npos || descriptions.substr(at, 16) != "<rdf:Description" ||
            descriptions[end - 1] != '/') {
            return false;
        }
        std::string_view attributes = descriptions.substr(at + 16, end - 1 - (at + 16));
        while (!attributes.empty()) {
            const std::size_t name_begin = attributes.find_first_not_of(" \t\r\n");
            if (name_begin == std::string_view::npos) {
                break;
            }
            const std::size_t equals = attributes.find('=', name_begin);
            // A missing '=' or quote is passed on as npos, so the single test of close catches all
            // three malformed cases.
            const std::size_t quote =
                equals == std::string_view::npos ? equals : attributes.find_first_of("\"'", equals);
            const std::size_t close =
                quote == std::string_view::npos ? quote : attributes.find(attributes[quote], quote + 1);
            if (close == std::string_view::npos) {
                return false;
            }
            // Only rdf:about="" and xmlns:dc="..." would leave the answer true; one
            // dc:format="..." beside them makes it false.
            const std::string_view name = attributes.substr(name_begin, equals - name_begin);
            if (!name.starts_with("xmlns:") && name.find("rdf:about") != 0) {
                return false;
            }
            attributes.remove_prefix(close + 1);
        }
        at = end + 1;
    }
    return true;
}

}  // namespace

std::string extended_xmp_guid(std::string_view main_packet) {
    const std::size_t at = main_packet.find(HAS_EXTENDED);
    if (at == std::string_view::npos) {
        return {};
    }
    // One search serves both spellings: in the attribute form it stops at the opening quote, in
    // the element form at the '>' of the start tag. The value then runs to the next quote or '<',
    // and an unfinished one gives an empty result.
    std::size_t begin = main_packet.find_first_of("\"'>", at + HAS_EXTENDED.size());
    if (begin == std::string_view::npos) {
        return {};
    }
    ++begin;
    const std::size_t end = main_packet.find_first_of("\"'<", begin);
    return end == std::string_view::npos ? std::string()
                                         : std::string(main_packet.substr(begin, end - begin));
}

std::string merged_xmp(std::string_view main_packet, std::string_view extended_packet) {
    // This copy must outlive descriptions, which points into it.
    const std::string main = without_extension_note(std::string(main_packet));
    const std::string_view descriptions = rdf_content(main);
    const std::size_t close = extended_packet.rfind("</rdf:RDF>");
    if (says_nothing(descriptions) || close == std::string_view::npos) {
        return std::string(extended_packet);
    }
    // The main packet's descriptions go right before the last closing RDF tag, after the extended
    // packet's own.
    std::string merged(extended_packet.substr(0, close));
    merged += descriptions;
    merged += extended_packet.substr(close);
    return merged;
}

JpegXmp read_jpeg_xmp(std::istream& file) {
    std::string main;
    // A flag and not main.empty(), because a first main packet without content still counts as the
    // first; later ones are ignored.
    bool have_main = false;
    // Portions by GUID, each by its offset.
    std::map<std::string, std::multimap<std::uint32_t, Portion>> portions;
    for_each_jpeg_segment(file, [&](std::uint8_t marker, const std::vector<std::uint8_t>& payload) {
        if (marker != APP1) {
            return;
        }
        if (!have_main && starts_with(payload, XMP_NAMESPACE)) {
            main.assign(payload.begin() + static_cast<std::ptrdiff_t>(XMP_NAMESPACE.size()), payload.end());
            have_main = true;
        } else if (starts_with(payload, EXTENDED_NAMESPACE) && payload.size() >= EXTENDED_HEADER) {
            // The GUID lies in payload bytes 35 to 66, the full length in 67 to 70 and the offset
            // in 71 to 74; the portion's data starts at 75.
            const auto* header = payload.data() + EXTENDED_NAMESPACE.size();
            const std::string guid(reinterpret_cast<const char*>(header), GUID_LENGTH);
            // The multimap keeps two portions with the same offset, so that joined_or_fault can
            // report the overlap; a plain map would drop one silently.
            portions[guid].emplace(
                read_be32(header + GUID_LENGTH + 4),
                Portion{read_be32(header + GUID_LENGTH),
                        std::string(payload.begin() + static_cast<std::ptrdiff_t>(EXTENDED_HEADER),
                                    payload.end())});
        }
    });
    JpegXmp xmp;
    const std::string guid = extended_xmp_guid(main);
    // The group is looked up byte for byte, letter case included, while the digest comparison
    // below ignores case.
    const auto named = portions.find(guid);
    std::string extended;
    if (guid.empty()) {
        if (!portions.empty()) {
            xmp.fault = "the main XMP packet does not name it";
        }
    } else if (named == portions.end()) {
        xmp.fault = portions.empty() ? "none of its segments is there"
                                     : "its segments carry another GUID than the main XMP packet names";
    } else if (std::string fault = joined_or_fault(named->second, extended); !fault.empty()) {
        xmp.fault = std::move(fault);
    } else if (g_ascii_strcasecmp(xmp_extension_digest(extended).c_str(), guid.c_str()) != 0) {
        xmp.fault = "its bytes do not match its GUID (their MD5 digest)";
    } else if (extended.find("</rdf:RDF>") == std::string::npos) {
        xmp.fault = "its bytes are no XMP packet";
    }
    // A main packet whose extension is left out no longer names it.
    const std::string packet = !xmp.fault.empty() ? without_extension_note(main)
                               : extended.empty() ? main
                                                  : merged_xmp(main, extended);
    xmp.packet.assign(packet.begin(), packet.end());
    return xmp;
}

}  // namespace lumivane
