#pragma once
// The "Raw profile type ..." text chunks in which PNG files carried EXIF and other profiles before
// PNG had an eXIf chunk (written by ImageMagick and older editors, still common). May be called from
// any thread.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lumivane {

// The keywords of the text chunks that hold an EXIF block as a raw profile.
inline constexpr std::string_view RAW_EXIF_PROFILE_KEYWORDS[] = {"Raw profile type exif",
                                                                 "Raw profile type APP1"};

// The bytes of a raw profile's text: a line with the profile's name, a line with its length in
// bytes, then that many bytes in hexadecimal digits, broken into lines. Nothing when the text does
// not have that form or holds fewer or more digits than its length says.
std::optional<std::vector<std::uint8_t>> raw_profile_bytes(std::string_view text);

}  // namespace lumivane
