#pragma once
// One EXIF block, read, edited and written again. Its directories are kept in tiff_directories.h's
// form, so a block of any size is read whole; libexif gives the names of the directories and tags.
// May be used from any thread; one object belongs to one thread at a time.

#include <libexif/exif-ifd.h>
#include <libexif/exif-tag.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imaging/tiff_directories.h"

namespace lumivane {

class ExifBlock {
  public:
    // An empty block, in little-endian byte order.
    ExifBlock() = default;
    // The tags of an EXIF block, with or without the "Exif\0\0" header before its TIFF data; what
    // cannot be read of it stays out, and so does its thumbnail.
    explicit ExifBlock(const std::vector<std::uint8_t>& exif);
    // The EXIF tags of TIFF directories: the first directory's tags that EXIF has there too (camera,
    // date, orientation, resolution, author...) and the EXIF and GPS directories below it.
    static ExifBlock from_tiff_file_directories(const TiffDirectories& file);

    // The thumbnail (the directory after the first one); true when the block had one.
    bool drop_thumbnail();
    // The camera maker's private notes; true when there were any.
    bool drop_maker_note();

    // Sets a one-number tag where it is present; adds it first when add_missing.
    void set_number(ExifIfd ifd, ExifTag tag, std::uint32_t value, bool add_missing);
    // A one-number tag's value; nothing when the tag is absent or holds no single number.
    std::optional<std::uint32_t> number(ExifIfd ifd, ExifTag tag) const;

    bool empty() const { return directories_.first.fields.empty() && directories_.first.below.empty(); }
    const TiffDirectories& directories() const { return directories_; }

    // "Exif\0\0" and the TIFF data.
    std::vector<std::uint8_t> save() const;

  private:
    TiffDirectory* directory(ExifIfd ifd, bool add_missing);
    const TiffDirectory* directory(ExifIfd ifd) const;

    TiffDirectories directories_;
};

// The TIFF data of an EXIF block, without the "Exif\0\0" header that JPEG and WebP put before it.
std::vector<std::uint8_t> exif_tiff_data(const std::vector<std::uint8_t>& exif);

// The EXIF block of a TIFF file's own tags (from_tiff_file_directories); empty when the file has
// none, or is no TIFF file this can read (BigTIFF).
std::vector<std::uint8_t> tiff_file_exif(std::span<const std::uint8_t> file);

// The TIFF file with the EXIF block's tags: those of its first directory in the file's first
// directory (in place of the file's own), its EXIF and GPS directories below. The new first
// directory and its values are appended, and the header points to it; the pixels stay where they
// are. Throws std::runtime_error when the file is no TIFF file this can read.
std::vector<std::uint8_t> tiff_file_with_exif(std::vector<std::uint8_t> file,
                                              const std::vector<std::uint8_t>& exif);

// The orientation an EXIF block states, 1 to 8; nothing when it states none or another number.
std::optional<int> exif_orientation(const std::vector<std::uint8_t>& exif);

}  // namespace lumivane
