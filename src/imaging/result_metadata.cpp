#include "imaging/result_metadata.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace lumivane {
namespace {

constexpr std::array<std::uint8_t, 6> EXIF_HEADER = {'E', 'x', 'i', 'f', 0, 0};
constexpr int FIRST_ORIENTATION = 1;
constexpr int LAST_ORIENTATION = 8;

bool has_exif_header(const std::vector<std::uint8_t>& exif) {
    return exif.size() >= EXIF_HEADER.size() &&
           std::equal(EXIF_HEADER.begin(), EXIF_HEADER.end(), exif.begin());
}

// libexif's data with its memory manager at hand: the thumbnail and the saved bytes are freed by it.
class ExifBlock {
  public:
    ExifBlock() : memory_(exif_mem_new_default()), data_(memory_ ? exif_data_new_mem(memory_) : nullptr) {
        if (data_ == nullptr) {
            release();
            throw std::bad_alloc();
        }
        // Every tag stays as the photo has it, unknown ones too, and nothing is added unasked.
        exif_data_unset_option(data_, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
        exif_data_unset_option(data_, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_set_byte_order(data_, EXIF_BYTE_ORDER_INTEL);
    }
    ~ExifBlock() { release(); }
    ExifBlock(const ExifBlock&) = delete;
    ExifBlock& operator=(const ExifBlock&) = delete;

    void load(const std::vector<std::uint8_t>& exif) {
        std::vector<std::uint8_t> block;
        if (!has_exif_header(exif)) {
            block.assign(EXIF_HEADER.begin(), EXIF_HEADER.end());
        }
        block.insert(block.end(), exif.begin(), exif.end());
        exif_data_load_data(data_, block.data(), static_cast<unsigned int>(block.size()));
    }

    // The thumbnail and the IFD that describes it.
    void drop_thumbnail() {
        if (data_->data != nullptr) {
            exif_mem_free(memory_, data_->data);
            data_->data = nullptr;
            data_->size = 0;
        }
        ExifContent* thumbnail_ifd = data_->ifd[EXIF_IFD_1];
        while (thumbnail_ifd->count > 0) {
            exif_content_remove_entry(thumbnail_ifd, thumbnail_ifd->entries[thumbnail_ifd->count - 1]);
        }
    }

    // Sets a one-number tag where it is present; adds it first when add_missing.
    void set_number(ExifIfd ifd, ExifTag tag, std::uint32_t value, bool add_missing) {
        ExifContent* content = data_->ifd[ifd];
        ExifEntry* entry = exif_content_get_entry(content, tag);
        if (entry == nullptr) {
            if (!add_missing) {
                return;
            }
            entry = exif_entry_new_mem(memory_);
            if (entry == nullptr) {
                throw std::bad_alloc();
            }
            exif_content_add_entry(content, entry);
            exif_entry_unref(entry);  // the IFD holds it now
            exif_entry_initialize(entry, tag);
        }
        if (entry->components != 1 || entry->data == nullptr) {
            return;
        }
        const ExifByteOrder order = exif_data_get_byte_order(data_);
        if (entry->format == EXIF_FORMAT_SHORT && value <= UINT16_MAX) {
            exif_set_short(entry->data, order, static_cast<ExifShort>(value));
        } else if (entry->format == EXIF_FORMAT_LONG) {
            exif_set_long(entry->data, order, value);
        }
    }

    std::vector<std::uint8_t> save() const {
        unsigned char* bytes = nullptr;
        unsigned int size = 0;
        exif_data_save_data(data_, &bytes, &size);
        if (bytes == nullptr) {
            throw std::runtime_error("cannot write the photo's EXIF data");
        }
        std::vector<std::uint8_t> block;
        try {
            block.assign(bytes, bytes + size);
        } catch (...) {
            exif_mem_free(memory_, bytes);
            throw;
        }
        exif_mem_free(memory_, bytes);
        return block;
    }

  private:
    void release() {
        if (data_ != nullptr) {
            exif_data_unref(data_);
        }
        if (memory_ != nullptr) {
            exif_mem_unref(memory_);
        }
    }

    ExifMem* memory_;
    ExifData* data_;
};

}  // namespace

ResultMetadata result_metadata(const Photo& photo, KeptMetadata kept) {
    const PhotoMetadata& source = photo.metadata();
    ResultMetadata result;
    result.icc_profile = source.icc_profile;
    if (source.orientation >= FIRST_ORIENTATION && source.orientation <= LAST_ORIENTATION) {
        result.orientation = source.orientation;
    }
    const bool keep_all = kept == KeptMetadata::All;
    if (keep_all) {
        result.xmp = source.xmp;
    }
    if (keep_all && !source.exif.empty()) {
        ExifBlock block;
        block.load(source.exif);
        block.drop_thumbnail();
        block.set_number(EXIF_IFD_0, EXIF_TAG_ORIENTATION, static_cast<std::uint32_t>(result.orientation),
                         true);
        const auto width = static_cast<std::uint32_t>(photo.width());
        const auto height = static_cast<std::uint32_t>(photo.height());
        block.set_number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, width, false);
        block.set_number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, height, false);
        block.set_number(EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH, width, false);
        block.set_number(EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH, height, false);
        result.exif = block.save();
        result.exif_is_the_photos = true;
    } else if (result.orientation != FIRST_ORIENTATION) {
        ExifBlock block;
        block.set_number(EXIF_IFD_0, EXIF_TAG_ORIENTATION, static_cast<std::uint32_t>(result.orientation),
                         true);
        result.exif = block.save();
    }
    return result;
}

std::vector<std::uint8_t> exif_tiff_data(const std::vector<std::uint8_t>& exif) {
    if (!has_exif_header(exif)) {
        return exif;
    }
    return {exif.begin() + static_cast<std::ptrdiff_t>(EXIF_HEADER.size()), exif.end()};
}

}  // namespace lumivane
