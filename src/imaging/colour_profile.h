#pragma once
// Checks of ICC colour profiles, before one is applied to pixels or passed on to a result. May be
// called from any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Why the bytes are no whole ICC profile: too short for the header, without the profile signature
// "acsp", or of another size than the header states. Empty when they are one.
std::string icc_profile_fault(const std::vector<std::uint8_t>& profile);

// The colour space a whole profile's header names ("RGB ", "CMYK", "GRAY"...); empty for bytes that
// are too short to say.
std::string_view icc_colour_space(const std::vector<std::uint8_t>& profile);

}  // namespace lumivane
