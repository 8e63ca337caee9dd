/*
 * Keeps EXIF data as a tree of TIFF directories that can be queried, edited and written out again,
 * and carries it out of and into whole TIFF files. Parsing and writing are left to the TIFF
 * directory functions; the code here picks the directory an operation works on and filters which
 * tags of a file's first directory count as EXIF. Field values stay in the byte order noted beside
 * the directories, so number and set_number hand that order on, and a merge converts the block to
 * the file's order first.
 */
#include "imaging/exif_block.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>

namespace lumivane {
namespace {

constexpr std::array<std::uint8_t, 6> EXIF_HEADER = {'E', 'x', 'i', 'f', 0, 0};
constexpr int FIRST_ORIENTATION = 1;
constexpr int LAST_ORIENTATION = 8;

constexpr std::uint16_t HOST_COMPUTER_TAG = 0x013C;  // a TIFF tag that libexif does not name

// The tags of a TIFF file's first directory that EXIF keeps there as well; the others describe how
// the file stores its pixels, which a result's EXIF must not claim.
constexpr std::array<std::uint16_t, 15> EXIF_TAGS_OF_THE_FIRST_DIRECTORY = {EXIF_TAG_IMAGE_DESCRIPTION,
                                                                            EXIF_TAG_MAKE,
                                                                            EXIF_TAG_MODEL,
                                                                            EXIF_TAG_ORIENTATION,
                                                                            EXIF_TAG_X_RESOLUTION,
                                                                            EXIF_TAG_Y_RESOLUTION,
                                                                            EXIF_TAG_RESOLUTION_UNIT,
                                                                            EXIF_TAG_SOFTWARE,
                                                                            EXIF_TAG_DATE_TIME,
                                                                            EXIF_TAG_ARTIST,
                                                                            EXIF_TAG_WHITE_POINT,
                                                                            EXIF_TAG_PRIMARY_CHROMATICITIES,
                                                                            EXIF_TAG_COPYRIGHT,
                                                                            HOST_COMPUTER_TAG,
                                                                            EXIF_TAG_REFERENCE_BLACK_WHITE};

// The size test has to come first, because std::equal would read past the end of shorter data.
bool has_exif_header(std::span<const std::uint8_t> exif) {
    return exif.size() >= EXIF_HEADER.size() &&
           std::equal(EXIF_HEADER.begin(), EXIF_HEADER.end(), exif.begin());
}

}  // namespace

// Accepts the data with or without the "Exif" header. Data that cannot be read as TIFF does not
// throw here; the block then keeps its initial directories.
ExifBlock::ExifBlock(const std::vector<std::uint8_t>& exif) {
    std::span<const std::uint8_t> data(exif);
    if (has_exif_header(data)) {
        data = data.subspan(EXIF_HEADER.size());
    }
    if (std::optional<TiffDirectories> read = read_tiff_directories(data)) {
        directories_ = std::move(*read);
    }
}

// The byte order is copied along because the fields are taken over as they are. The file's link to
// its next directory is not copied: in an EXIF block that link stands for the thumbnail.
ExifBlock ExifBlock::from_tiff_file_directories(const TiffDirectories& file) {
    ExifBlock block;
    block.directories_.little_endian = file.little_endian;
    for (const TiffField& field : file.first.fields) {
        if (std::ranges::find(EXIF_TAGS_OF_THE_FIRST_DIRECTORY, field.tag) !=
            EXIF_TAGS_OF_THE_FIRST_DIRECTORY.end()) {
            block.directories_.first.fields.push_back(field);
        }
    }
    // Of the directories below the first, only these two are taken; whatever is nested in them
    // comes along with the copy.
    for (const std::uint16_t tag : {EXIF_DIRECTORY_TAG, GPS_DIRECTORY_TAG}) {
        if (const auto below = file.first.below.find(tag); below != file.first.below.end()) {
            block.directories_.first.below.insert(*below);
        }
    }
    return block;
}

bool ExifBlock::drop_thumbnail() {
    const bool had_one = directories_.next != 0;
    directories_.next = 0;
    return had_one;
}

bool ExifBlock::drop_maker_note() {
    // Asked for without adding, so that a block with no EXIF directory is not given an empty one
    // just to remove a tag from it.
    TiffDirectory* exif = directory(EXIF_IFD_EXIF, false);
    return exif != nullptr && exif->remove(EXIF_TAG_MAKER_NOTE);
}

// Finds a directory in the tree, or returns null when it is absent and add_missing is false. The
// pointer leads into this block's own tree, so changes through it are changes to the block.
TiffDirectory* ExifBlock::directory(ExifIfd ifd, bool add_missing) {
    TiffDirectory& first = directories_.first;
    const auto below = [add_missing](TiffDirectory* parent, std::uint16_t tag) -> TiffDirectory* {
        // Lets lookups be chained: when the EXIF directory is missing, the interoperability lookup
        // inside it gives null too.
        if (parent == nullptr) {
            return nullptr;
        }
        const auto found = parent->below.find(tag);
        if (found != parent->below.end()) {
            return &found->second;
        }
        return add_missing ? &parent->below[tag] : nullptr;
    };
    switch (ifd) {
        case EXIF_IFD_0:
            return &first;
        case EXIF_IFD_EXIF:
            return below(&first, EXIF_DIRECTORY_TAG);
        case EXIF_IFD_GPS:
            return below(&first, GPS_DIRECTORY_TAG);
        case EXIF_IFD_INTEROPERABILITY:
            // With add_missing, this creates the EXIF directory first if need be, then the one
            // inside it.
            return below(below(&first, EXIF_DIRECTORY_TAG), INTEROPERABILITY_DIRECTORY_TAG);
        default:
            return nullptr;  // the thumbnail's directory is never kept
    }
}

const TiffDirectory* ExifBlock::directory(ExifIfd ifd) const {
    // Casting const away holds only because add_missing is false: on that path the lookup inserts
    // nothing.
    return const_cast<ExifBlock*>(this)->directory(ifd, false);
}

// Without add_missing, a missing directory makes this do nothing, and the caller is not told.
void ExifBlock::set_number(ExifIfd ifd, ExifTag tag, std::uint32_t value, bool add_missing) {
    if (TiffDirectory* target = directory(ifd, add_missing)) {
        target->set_number(static_cast<std::uint16_t>(tag), value, directories_.little_endian, add_missing);
    }
}

std::optional<std::uint32_t> ExifBlock::number(ExifIfd ifd, ExifTag tag) const {
    const TiffDirectory* source = directory(ifd);
    return source != nullptr ? source->number(static_cast<std::uint16_t>(tag), directories_.little_endian)
                             : std::nullopt;
}

std::vector<std::uint8_t> ExifBlock::save() const {
    // The header is written even when the block was built from data without one.
    std::vector<std::uint8_t> block(EXIF_HEADER.begin(), EXIF_HEADER.end());
    const std::vector<std::uint8_t> data = write_tiff_data(directories_);
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

std::vector<std::uint8_t> exif_tiff_data(const std::vector<std::uint8_t>& exif) {
    if (!has_exif_header(exif)) {
        return exif;
    }
    return {exif.begin() + static_cast<std::ptrdiff_t>(EXIF_HEADER.size()), exif.end()};
}

// Gives an empty vector both when the file cannot be read as TIFF and when the block made from it
// is empty.
std::vector<std::uint8_t> tiff_file_exif(std::span<const std::uint8_t> file) {
    const std::optional<TiffDirectories> directories = read_tiff_directories(file);
    if (!directories) {
        return {};
    }
    const ExifBlock block = ExifBlock::from_tiff_file_directories(*directories);
    return block.empty() ? std::vector<std::uint8_t>() : block.save();
}

// Appends a merged set of directories after the file's existing bytes and then points the TIFF
// header at it. Nothing already in the file moves, so offsets to its pixel data stay valid; the
// old first directory remains as unused bytes.
std::vector<std::uint8_t> tiff_file_with_exif(std::vector<std::uint8_t> file,
                                              const std::vector<std::uint8_t>& exif) {
    std::optional<TiffDirectories> merged = read_tiff_directories(file);
    if (!merged) {
        throw std::runtime_error("the TIFF encoder gave no TIFF file");
    }
    // All values in a TIFF file share one byte order, so the block's are converted to the file's
    // before they are mixed.
    const TiffDirectories block = in_byte_order(ExifBlock(exif).directories(), merged->little_endian);
    for (const TiffField& field : block.first.fields) {
        if (std::ranges::find(EXIF_TAGS_OF_THE_FIRST_DIRECTORY, field.tag) !=
            EXIF_TAGS_OF_THE_FIRST_DIRECTORY.end()) {
            // Removing the encoder's own field first keeps a tag from appearing twice; the block's
            // value wins.
            merged->first.remove(field.tag);
            merged->first.fields.push_back(field);
        }
    }
    for (const auto& [tag, below] : block.first.below) {
        // Replaces a directory the file already has under this tag as a whole, without merging
        // their fields.
        merged->first.below[tag] = below;
    }
    // TIFF wants directories to begin at an even offset.
    if (file.size() % 2 != 0) {
        file.push_back(0);
    }
    // TIFF offsets have 32 bits, so the place where the directories begin must fit into them.
    if (file.size() > UINT32_MAX) {
        throw std::runtime_error("the TIFF file is too large for its EXIF data");
    }
    std::uint32_t first_at = 0;
    const std::vector<std::uint8_t> appended =
        write_tiff_directories(*merged, static_cast<std::uint32_t>(file.size()), first_at);
    file.insert(file.end(), appended.begin(), appended.end());
    // Bytes 4 to 7 of the header hold the first directory's offset, in the file's byte order:
    // 0x00012A04 is stored as 04 2A 01 00 when little-endian and as 00 01 2A 04 otherwise.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t shift = 8 * (merged->little_endian ? i : 3 - i);
        file[4 + i] = static_cast<std::uint8_t>(first_at >> shift);
    }
    return file;
}

std::optional<int> exif_orientation(const std::vector<std::uint8_t>& exif) {
    if (exif.empty()) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> orientation = ExifBlock(exif).number(EXIF_IFD_0, EXIF_TAG_ORIENTATION);
    // A value outside 1 to 8, such as 0 or 9, is treated as if the tag were absent.
    if (!orientation || *orientation < FIRST_ORIENTATION || *orientation > LAST_ORIENTATION) {
        return std::nullopt;
    }
    return static_cast<int>(*orientation);
}

}  // namespace lumivane
