#pragma once
// The directories (IFDs) of TIFF data: the form of an EXIF block, and of a TIFF file's own tags.
// Read into memory, edited, and written again with every value in a place of its own; libexif reads
// no more than the first 64 KB of a block, these have no such limit. May be used from any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace lumivane {

// The tags that point to the directories below the first one.
inline constexpr std::uint16_t EXIF_DIRECTORY_TAG = 0x8769;
inline constexpr std::uint16_t GPS_DIRECTORY_TAG = 0x8825;
inline constexpr std::uint16_t INTEROPERABILITY_DIRECTORY_TAG = 0xA005;

struct TiffField {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;  // TIFF's field types 1 to 12
    std::uint32_t count = 0;
    std::vector<std::uint8_t> value;  // count values in the data's byte order
};

struct TiffDirectory {
    std::vector<TiffField> fields;                 // without the pointers to the directories below
    std::map<std::uint16_t, TiffDirectory> below;  // by the tag that points to each

    const TiffField* find(std::uint16_t tag) const;
    TiffField* find(std::uint16_t tag);
    // Removes the field; true when there was one.
    bool remove(std::uint16_t tag);
    // A one-number field (SHORT or LONG) set where present, or added as a SHORT when add_missing (as
    // a LONG when the value needs it).
    void set_number(std::uint16_t tag, std::uint32_t value, bool little_endian, bool add_missing);
    std::optional<std::uint32_t> number(std::uint16_t tag, bool little_endian) const;
};

struct TiffDirectories {
    bool little_endian = true;
    TiffDirectory first;     // IFD0 with the directories below it; a following IFD (a thumbnail) is not read
    std::uint32_t next = 0;  // where the first directory says the next one begins, as the data has it
};

// Reads the first directory of TIFF data (a header, "II" or "MM" and 42, and the directories) and
// the EXIF, GPS and interoperability directories below it. Fields of unknown types and fields whose
// values lie outside the data are left out, as are loops. Nothing for data without a TIFF header.
std::optional<TiffDirectories> read_tiff_directories(std::span<const std::uint8_t> data);

// TIFF data: a header and the directories with their values, each directory before its values.
std::vector<std::uint8_t> write_tiff_data(const TiffDirectories& directories);

// The directories and their values to be placed at `offset` of existing TIFF data of the same byte
// order (which must end there); returns the bytes, and where the first directory begins.
std::vector<std::uint8_t> write_tiff_directories(const TiffDirectories& directories, std::uint32_t offset,
                                                 std::uint32_t& first_at);

// The directories in the other byte order: every value turned, except those of undefined type.
TiffDirectories in_byte_order(TiffDirectories directories, bool little_endian);

}  // namespace lumivane
