#pragma once
// Whether a JPEG file's compressed data is whole. The JPEG decoder carries on past missing or
// corrupt data with no more than a warning and fills the rest with grey, and the image library
// reports only the first of its warnings; this check hears every one of them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lumivane {

// Runs the file's compressed data through the JPEG decoder, at an eighth of its size so that little
// more than the decoding of the data itself is done, up to its end marker, and judges every warning
// the decoder gives. Returns the decoder's text of the first warning or error that tells of missing
// or corrupt data (the data ending before the end marker included); nothing when the data is whole,
// apart from the harmless warnings that files of real cameras and editors carry (stray bytes before
// a marker, an unknown JFIF version or Adobe transform code, a malformed colour profile marker, scan
// parameters that the decoder reads anyway). Whatever follows the end marker is not read. It stops
// at the first fault, and takes memory only for a few rows of the small image (a progressive file's
// scans excepted, which the decoder holds whole). Corruption that still decodes as data cannot be
// told. Throws std::runtime_error when the file cannot be opened. Any thread may call it.
std::optional<std::string> jpeg_data_fault(const std::filesystem::path& path);

// The fewest bytes a JPEG file can have whose frame header claims its size, read from the headers
// alone: a file far shorter than that is damaged (cut short, or made to claim a size it does not
// hold) and is refused before the decoder takes the memory and time of the size it claims, as a
// progressive file's decoder would. Nothing for an arithmetic-coded file, which may be smaller, or
// headers that cannot be read whole (the decoder then tells why). Throws std::runtime_error when the
// file cannot be opened. Any thread may call it.
std::optional<std::uint64_t> jpeg_least_file_bytes(const std::filesystem::path& path);

}  // namespace lumivane
