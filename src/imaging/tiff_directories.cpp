/*
 * Turns TIFF bytes into a tree of directories, offers edits on it, and lays it out as bytes again.
 * Reading checks the header, then a Reader descends from the first directory through the pointer
 * tags; writing goes through a Writer, which appends to one buffer and fills in offsets once they
 * are known. Field values stay raw bytes in the data's byte order, so the little_endian flag must
 * go with them into each numeric read or edit. Pointers are kept apart from the fields, because a
 * write gives the directories new offsets.
 */
#include "imaging/tiff_directories.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>

namespace lumivane {
namespace {

constexpr std::uint16_t TIFF_MAGIC = 42;
constexpr std::uint16_t TYPE_SHORT = 3;
constexpr std::uint16_t TYPE_LONG = 4;
constexpr std::uint16_t TYPE_IFD = 13;
constexpr std::size_t HEADER_BYTES = 8;
// Tag (2 bytes), type (2), count (4), then 4 bytes with the value itself or the offset where it
// lies.
constexpr std::size_t ENTRY_BYTES = 12;
constexpr std::size_t INLINE_BYTES = 4;
// EXIF nests no deeper than the interoperability directory below the EXIF directory.
constexpr int MAXIMUM_DEPTH = 3;

// The bytes of one value of each type (0: not a type).
constexpr std::array<std::size_t, 14> TYPE_BYTES = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
// The bytes that turn together when the byte order changes (a rational is two numbers).
constexpr std::array<std::size_t, 14> TURNED_BYTES = {0, 1, 1, 2, 4, 4, 1, 1, 2, 4, 4, 4, 8, 4};
constexpr std::uint16_t TYPE_UNDEFINED = 7;

bool is_pointer_tag(std::uint16_t tag) {
    return tag == EXIF_DIRECTORY_TAG || tag == GPS_DIRECTORY_TAG || tag == INTEROPERABILITY_DIRECTORY_TAG;
}

// Gives 0 for type 0 and for types past the table, which the reader takes as unknown.
std::size_t type_bytes(std::uint16_t type) {
    return type < TYPE_BYTES.size() ? TYPE_BYTES[type] : 0;
}

// Takes the most significant byte first: 2A 00 in little-endian order gives 0x002A, which is 42.
// The caller makes sure that the bytes exist and that size is at most 4, as more would push the
// upper bytes out of the result.
std::uint32_t read_number(const std::uint8_t* bytes, std::size_t size, bool little_endian) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t index = little_endian ? size - 1 - i : i;
        value = value << 8 | bytes[index];
    }
    return value;
}

// Stores the low size bytes of the value and drops the rest: 42 in 2 bytes is 2A 00 in
// little-endian order and 00 2A in big-endian order.
void write_number(std::uint8_t* bytes, std::uint32_t value, std::size_t size, bool little_endian) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t index = little_endian ? i : size - 1 - i;
        bytes[index] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Holds a view, not a copy, so the data must outlive the reader. Offsets count from the start of
// that data, and visited_ covers the whole read, not one branch of it.
class Reader {
  public:
    Reader(std::span<const std::uint8_t> data, bool little_endian)
        : data_(data), little_endian_(little_endian) {}

    std::optional<TiffDirectory> directory(std::uint32_t offset, int depth, std::uint32_t* next) {
        // The offset is recorded before the entries are read, so a directory that points to itself
        // or to one above it is refused on the second visit instead of recursing. Two pointers to
        // one offset likewise yield it once. The first directory has depth 0, so three levels
        // below it are read.
        if (depth > MAXIMUM_DEPTH || !visited_.insert(offset).second || !fits(offset, 2)) {
            return std::nullopt;
        }
        const std::size_t count = number(offset, 2);
        const std::size_t entries = std::size_t{offset} + 2;
        // A table that does not fit is refused as a whole: 10 entries at offset 8 need 2 + 120
        // bytes, so the data must have at least 130.
        if (!fits(entries, count * ENTRY_BYTES)) {
            return std::nullopt;
        }
        TiffDirectory directory;
        for (std::size_t i = 0; i < count; ++i) {
            read_entry(entries + i * ENTRY_BYTES, depth, directory);
        }
        const std::size_t next_at = entries + count * ENTRY_BYTES;
        // Only the first directory is asked for its successor; the ones below pass nullptr. When
        // the four bytes are cut off, 0 says that none follows.
        if (next != nullptr) {
            *next = fits(next_at, 4) ? number(next_at, 4) : 0;
        }
        return directory;
    }

  private:
    // Comparing with the remaining length avoids the sum at + size, which could wrap for a huge
    // size; the first test keeps the subtraction from wrapping.
    bool fits(std::size_t at, std::size_t size) const {
        return at <= data_.size() && size <= data_.size() - at;
    }
    std::uint32_t number(std::size_t at, std::size_t size) const {
        return read_number(data_.data() + at, size, little_endian_);
    }

    void read_entry(std::size_t at, int depth, TiffDirectory& directory) {
        TiffField field;
        field.tag = static_cast<std::uint16_t>(number(at, 2));
        field.type = static_cast<std::uint16_t>(number(at + 2, 2));
        field.count = number(at + 4, 4);
        const std::size_t size = type_bytes(field.type);
        // Dividing here also means that size * field.count below cannot overflow: in 100 bytes of
        // data, more than 12 values of 8 bytes are refused.
        if (size == 0 || field.count > data_.size() / size) {
            return;  // an unknown type, or more values than the data could hold
        }
        // A pointer whose directory cannot be read is dropped along with its entry. A pointer tag
        // with another type or count goes on below as an ordinary field.
        if (is_pointer_tag(field.tag) && field.count == 1 &&
            (field.type == TYPE_LONG || field.type == TYPE_IFD)) {
            if (std::optional<TiffDirectory> below = directory_below(number(at + 8, 4), depth)) {
                directory.below[field.tag] = std::move(*below);
            }
            return;
        }
        const std::size_t bytes = size * field.count;
        // One SHORT takes 2 bytes and sits in the entry itself at at + 8; three take 6, so those
        // four bytes hold an offset instead.
        const std::size_t value_at = bytes <= INLINE_BYTES ? at + 8 : number(at + 8, 4);
        if (!fits(value_at, bytes)) {
            return;
        }
        field.value.assign(data_.begin() + static_cast<std::ptrdiff_t>(value_at),
                           data_.begin() + static_cast<std::ptrdiff_t>(value_at + bytes));
        directory.fields.push_back(std::move(field));
    }

    std::optional<TiffDirectory> directory_below(std::uint32_t offset, int depth) {
        return directory(offset, depth + 1, nullptr);
    }

    std::span<const std::uint8_t> data_;
    bool little_endian_;
    std::set<std::uint32_t> visited_;
};

// Builds bytes that will stand at offset base_ of the final data, so an offset is base_ plus a
// position in out_, while put takes the bare position. Good for one use, as take moves the buffer
// out.
class Writer {
  public:
    Writer(std::uint32_t base, bool little_endian) : base_(base), little_endian_(little_endian) {}

    // Places the directory, then its values, then the directories below it; returns its offset.
    std::uint32_t place(const TiffDirectory& directory, std::uint32_t next) {
        align();
        const std::size_t at = out_.size();
        struct Entry {
            std::uint16_t tag;
            const TiffField* field;  // nullptr: a pointer to a directory below
        };
        std::vector<Entry> entries;
        for (const TiffField& field : directory.fields) {
            entries.push_back({field.tag, &field});
        }
        for (const auto& [tag, below] : directory.below) {
            entries.push_back({tag, nullptr});
        }
        // Directories list their fields by ascending tag.
        std::ranges::stable_sort(entries, {}, &Entry::tag);
        // The whole table is reserved before any value is appended: 3 entries take 2 + 36 + 4 = 42
        // bytes. The new bytes are zero, which pads inline values shorter than 4 bytes.
        out_.resize(at + 2 + entries.size() * ENTRY_BYTES + 4);
        put(at, static_cast<std::uint32_t>(entries.size()), 2);
        put(at + 2 + entries.size() * ENTRY_BYTES, next, 4);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::size_t entry = at + 2 + i * ENTRY_BYTES;
            put(entry, entries[i].tag, 2);
            if (entries[i].field == nullptr) {
                put(entry + 2, TYPE_LONG, 2);
                put(entry + 4, 1, 4);
                continue;  // the offset follows once the directory below is placed
            }
            const TiffField& field = *entries[i].field;
            put(entry + 2, field.type, 2);
            put(entry + 4, field.count, 4);
            if (field.value.size() <= INLINE_BYTES) {
                // Inline values start at the first of the four bytes in both byte orders.
                std::ranges::copy(field.value, out_.begin() + static_cast<std::ptrdiff_t>(entry + 8));
            } else {
                align();
                // Must come after align and before the insert, because the end of the buffer at
                // this moment is where the value begins.
                put(entry + 8, offset_here(), 4);
                out_.insert(out_.end(), field.value.begin(), field.value.end());
            }
        }
        // A second pass, so that this directory's values all precede the directories below. The
        // recursive call can reallocate out_, which is why the entry is reached by its index and
        // not through a kept pointer.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].field == nullptr) {
                const std::uint32_t below_at = place(directory.below.at(entries[i].tag), 0);
                put(at + 2 + i * ENTRY_BYTES + 8, below_at, 4);
            }
        }
        return static_cast<std::uint32_t>(base_ + at);
    }

    std::vector<std::uint8_t> take() { return std::move(out_); }

  private:
    void align() {
        // The final offset has to be even, not the position in the buffer: with base_ 9 and an
        // empty buffer, one zero byte is added.
        if ((base_ + out_.size()) % 2 != 0) {
            out_.push_back(0);
        }
    }
    std::uint32_t offset_here() const {
        const std::size_t offset = base_ + out_.size();
        if (offset > UINT32_MAX) {
            throw std::length_error("TIFF data beyond 4 GB");
        }
        return static_cast<std::uint32_t>(offset);
    }
    void put(std::size_t at, std::uint32_t value, std::size_t size) {
        write_number(out_.data() + at, value, size, little_endian_);
    }

    std::size_t base_;
    bool little_endian_;
    std::vector<std::uint8_t> out_;
};

// Reverses each number in place, here and in the directories below. A rational is turned as two
// runs of 4 bytes, so numerator and denominator keep their places. Types past the table count as
// single bytes and stay as they are.
void turn(TiffDirectory& directory) {
    for (TiffField& field : directory.fields) {
        const std::size_t unit = field.type < TURNED_BYTES.size() ? TURNED_BYTES[field.type] : 1;
        if (field.type == TYPE_UNDEFINED || unit < 2) {
            continue;
        }
        for (std::size_t at = 0; at + unit <= field.value.size(); at += unit) {
            std::reverse(field.value.begin() + static_cast<std::ptrdiff_t>(at),
                         field.value.begin() + static_cast<std::ptrdiff_t>(at + unit));
        }
    }
    for (auto& [tag, below] : directory.below) {
        turn(below);
    }
}

}  // namespace

// With duplicate tags the first one is found. The pointer goes into the fields vector, so adding
// or removing fields can invalidate it.
const TiffField* TiffDirectory::find(std::uint16_t tag) const {
    const auto found = std::ranges::find(fields, tag, &TiffField::tag);
    return found != fields.end() ? &*found : nullptr;
}

TiffField* TiffDirectory::find(std::uint16_t tag) {
    const auto found = std::ranges::find(fields, tag, &TiffField::tag);
    return found != fields.end() ? &*found : nullptr;
}

// Takes out duplicates of the tag too, so that find gives nullptr afterwards.
bool TiffDirectory::remove(std::uint16_t tag) {
    return std::erase_if(fields, [tag](const TiffField& field) { return field.tag == tag; }) > 0;
}

void TiffDirectory::set_number(std::uint16_t tag, std::uint32_t value, bool little_endian, bool add_missing) {
    TiffField* field = find(tag);
    if (field == nullptr) {
        if (!add_missing) {
            return;
        }
        // The empty value is filled in below, once the type is settled.
        fields.push_back({tag, TYPE_SHORT, 1, {}});
        field = &fields.back();
    } else if (field->count != 1 || (field->type != TYPE_SHORT && field->type != TYPE_LONG)) {
        // A field of another type or with several values is left untouched rather than replaced.
        return;
    }
    // 70000 turns a SHORT into a LONG of 4 bytes; 4000 keeps the type the field has, so a LONG
    // stays a LONG.
    if (value > UINT16_MAX) {
        field->type = TYPE_LONG;
    }
    // Sized anew from the type, since an added field has no bytes yet and a widened one has too
    // few.
    field->value.assign(type_bytes(field->type), 0);
    write_number(field->value.data(), value, field->value.size(), little_endian);
}

// Answers for the same one-number fields that set_number edits, and also checks the value's
// length, as a caller can fill a field by hand.
std::optional<std::uint32_t> TiffDirectory::number(std::uint16_t tag, bool little_endian) const {
    const TiffField* field = find(tag);
    if (field == nullptr || field->count != 1 || (field->type != TYPE_SHORT && field->type != TYPE_LONG) ||
        field->value.size() != type_bytes(field->type)) {
        return std::nullopt;
    }
    return read_number(field->value.data(), field->value.size(), little_endian);
}

std::optional<TiffDirectories> read_tiff_directories(std::span<const std::uint8_t> data) {
    if (data.size() < HEADER_BYTES || (data[0] != data[1]) || (data[0] != 'I' && data[0] != 'M')) {
        return std::nullopt;
    }
    const bool little_endian = data[0] == 'I';
    // The magic number is itself stored in the byte order that the first two letters name, so it
    // is read after them.
    if (read_number(data.data() + 2, 2, little_endian) != TIFF_MAGIC) {
        return std::nullopt;
    }
    Reader reader(data, little_endian);
    TiffDirectories directories;
    directories.little_endian = little_endian;
    std::optional<TiffDirectory> first =
        reader.directory(read_number(data.data() + 4, 4, little_endian), 0, &directories.next);
    if (!first) {
        return std::nullopt;
    }
    directories.first = std::move(*first);
    return directories;
}

std::vector<std::uint8_t> write_tiff_directories(const TiffDirectories& directories, std::uint32_t offset,
                                                 std::uint32_t& first_at) {
    Writer writer(offset, directories.little_endian);
    // The successor's offset is written as it was read, so a directory that follows in the
    // existing data stays linked.
    first_at = writer.place(directories.first, directories.next);
    return writer.take();
}

std::vector<std::uint8_t> write_tiff_data(const TiffDirectories& directories) {
    std::vector<std::uint8_t> data(HEADER_BYTES);
    const bool little_endian = directories.little_endian;
    data[0] = data[1] = little_endian ? 'I' : 'M';
    write_number(data.data() + 2, TIFF_MAGIC, 2, little_endian);
    std::uint32_t first_at = 0;
    // The rest is built as if it stood right behind the header. As 8 is even, no padding comes
    // first and first_at is 8.
    const std::vector<std::uint8_t> rest =
        write_tiff_directories(directories, static_cast<std::uint32_t>(HEADER_BYTES), first_at);
    write_number(data.data() + 4, first_at, 4, little_endian);
    data.insert(data.end(), rest.begin(), rest.end());
    return data;
}

// Works on its own copy. Values and flag change together; turning one without the other would make
// the numbers read wrongly.
TiffDirectories in_byte_order(TiffDirectories directories, bool little_endian) {
    if (directories.little_endian != little_endian) {
        turn(directories.first);
        directories.little_endian = little_endian;
    }
    return directories;
}

}  // namespace lumivane
