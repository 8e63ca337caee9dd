/*
 * Reads the size, colour space and signature at their fixed places in an ICC header, after
 * checking that all 128 header bytes are there, so that no read passes the vector's end.
 */
#include "imaging/colour_profile.h"

#include <cstring>

namespace lumivane {
namespace {

constexpr std::size_t PROFILE_HEADER = 128;
constexpr std::size_t COLOUR_SPACE_AT = 16;
constexpr std::size_t SIGNATURE_AT = 36;

std::uint32_t read_be32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

}  // namespace

std::string icc_profile_fault(const std::vector<std::uint8_t>& profile) {
    if (profile.size() < PROFILE_HEADER) {
        return "it is too short for an ICC profile (" + std::to_string(profile.size()) + " bytes)";
    }
    if (std::memcmp(profile.data() + SIGNATURE_AT, "acsp", 4) != 0) {
        return "it is no ICC profile";
    }
    // ICC numbers are big-endian; bytes after the stated end are a fault just as missing ones are.
    const std::uint32_t stated = read_be32(profile.data());
    if (stated != profile.size()) {
        return "its header states " + std::to_string(stated) + " bytes, but it has " +
               std::to_string(profile.size());
    }
    return {};
}

std::string_view icc_colour_space(const std::vector<std::uint8_t>& profile) {
    if (profile.size() < PROFILE_HEADER) {
        return {};
    }
    // The view points into the caller's vector and is valid only while that stays alive and
    // unchanged.
    return {reinterpret_cast<const char*>(profile.data()) + COLOUR_SPACE_AT, 4};
}

}  // namespace lumivane
