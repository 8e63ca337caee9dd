/*
 * Saves generated photos into a temporary folder, then judges the bytes of the file, the pixels
 * decoded from it and what else lies in the folder. Small parsers walk the segments or chunks of
 * JPEG, PNG and WebP, so encoder settings and the absence of metadata are read from the file
 * itself. Most failure tests put an old file in place, provoke an error through a size limit,
 * access rights, an oversized picture or lack of memory, and expect the old contents to survive.
 * Limits, signal handling and the allocation trap changed on the way are put back before the
 * results are checked.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vips/vips8>

#include "imaging/image_io.h"
#include "imaging/imaging_fixtures.h"
#include "support/test_support.h"

// The allocation functions of this test program, able to fail on demand: while armed on a thread,
// the first request there of at least the given size throws std::bad_alloc, as a large photo does
// when memory runs out. Every form allocates with malloc and frees with free, so they stay paired
// (also under the sanitizers); unarmed they behave like the library's.
namespace {
// Thread-local, so a large request on another thread, such as a library's worker, neither fails
// nor uses up the trap.
thread_local std::size_t fail_allocation_from = 0;  // 0: unarmed

void* allocate(std::size_t size) {
    if (fail_allocation_from != 0 && size >= fail_allocation_from) {
        // Disarm before throwing: one arming fails one request, and the code that handles the
        // error can allocate again. The value being back at 0 also tells the test that the failure
        // really happened.
        fail_allocation_from = 0;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like lack of memory, while operator new must
    // give a non-null pointer even for size 0.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* allocate_nothrow(std::size_t size) noexcept {
    // The nothrow forms report failure as null. The exception has to be caught here, since one
    // that left a noexcept function would end the program.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
}  // namespace

// Replacements of the global operators count for the whole program and must stand outside every
// namespace, which is why the helpers they call sit in the unnamed one above.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_nothrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_nothrow(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
// The compiler may pick the sized forms on its own; free needs no size, so they do the same as the
// plain ones.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
// The language calls the nothrow forms of delete when a constructor throws within a nothrow new
// expression.
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using vips::VImage;

class SavePhotoTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so this call has to bear being repeated
    // within one process.
    void SetUp() override { initialise_image_library(); }

    // Names of everything in the folder, to prove that no temporary file was left behind.
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator promises no order; sorting lets the tests compare the whole list at
        // once.
        std::ranges::sort(names);
        return names;
    }

    TemporaryDirectory folder;
    const Photo photo = testing::pattern_photo(64, 48);
};

// Whether `save` throws std::runtime_error when an ordinary user runs it. The superuser may write
// into read-only folders and over read-only files, so then it runs in a child process that has
// handed `folder` over to the user "nobody" and taken that user's rights for good. Nothing when the
// child cannot reach the folder as that user.
std::optional<bool> fails_for_an_ordinary_user(const fs::path& folder, const std::function<void()>& save) {
    // std::filesystem::filesystem_error derives from std::runtime_error, so it counts as a failed
    // save too.
    const auto fails = [&] {
        try {
            save();
            return false;
        } catch (const std::runtime_error&) {
            return true;
        }
    };
    if (geteuid() != 0) {
        return fails();
    }
    constexpr uid_t NOBODY = 65534;
    // The child's answer comes back as its exit status, so the three outcomes need codes of their
    // own.
    constexpr int FAILED = 0;
    constexpr int SUCCEEDED = 1;
    constexpr int UNREACHABLE = 2;
    // Giving up the superuser's rights cannot be undone within a process, and the remaining tests
    // still need them; files changed by the child stay visible to the parent.
    const pid_t child = fork();
    if (child == 0) {
        std::error_code error;
        // The tests take rights away from the owner, so the files must belong to the user whom
        // those bits are meant to stop. lchown changes a symbolic link itself and not what it
        // points to.
        bool handed_over = lchown(folder.c_str(), NOBODY, NOBODY) == 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
            handed_over = handed_over && lchown(entry.path().c_str(), NOBODY, NOBODY) == 0;
        }
        // The order matters: the supplementary groups and the group go first, because after setuid
        // the process may no longer change them. access() judges by the real user id, which setuid
        // has changed as well when called by the superuser, so it tells whether "nobody" can get
        // into the folder and write there.
        if (!handed_over || setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0 ||
            access(folder.c_str(), W_OK | X_OK) != 0) {
            _exit(UNREACHABLE);
        }
        // _exit keeps the child from going on with the tests and from flushing output buffers
        // inherited from the parent, which would print their contents twice.
        _exit(fails() ? FAILED : SUCCEEDED);
    }
    int status = 0;
    // A child that did not start, was killed by a signal or could not get at the folder says
    // nothing about saving, so the result is empty rather than a failure. The test for child < 0
    // must come first: waitpid(-1) would wait for any child.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == UNREACHABLE) {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == FAILED;
}

// Markers of a JPEG file up to the image data, with their segments.
std::vector<std::pair<unsigned char, std::string>> jpeg_segments(const std::string& file) {
    std::vector<std::pair<unsigned char, std::string>> segments;
    // Skips the start-of-image marker, two bytes without a length.
    std::size_t at = 2;
    while (at + 4 <= file.size() && static_cast<unsigned char>(file[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(file[at + 1]);
        // The length is big-endian and counts its own two bytes but not the marker. With 00 43,
        // which is 67, the content is 65 bytes long and the next marker follows 2 + 67 = 69 bytes
        // further on.
        const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(file[at + 2])) << 8 |
                                   static_cast<unsigned char>(file[at + 3]);
        segments.emplace_back(marker, file.substr(at + 4, length - 2));
        // Compressed image data follows the scan header and is not divided into segments with
        // lengths, so the walk cannot go on.
        if (marker == 0xDA) {  // start of scan
            break;
        }
        at += 2 + length;
    }
    return segments;
}

// Chunk names of a PNG file.
std::vector<std::string> png_chunks(const std::string& file) {
    std::vector<std::string> names;
    // Skips the 8-byte signature.
    std::size_t at = 8;
    while (at + 8 <= file.size()) {
        const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(file[at])) << 24 |
                                   static_cast<std::size_t>(static_cast<unsigned char>(file[at + 1])) << 16 |
                                   static_cast<std::size_t>(static_cast<unsigned char>(file[at + 2])) << 8 |
                                   static_cast<unsigned char>(file[at + 3]);
        names.push_back(file.substr(at + 4, 4));
        // The length covers the data alone; the length field, the name and the checksum add 4
        // bytes each. IHDR with its 13 data bytes at 8 therefore puts the next chunk at 8 + 12 +
        // 13 = 33.
        at += 12 + length;
    }
    return names;
}

// Chunk names of a WebP (RIFF) file.
std::vector<std::string> webp_chunks(const std::string& file) {
    std::vector<std::string> names;
    // Skips "RIFF", the 4-byte file size and "WEBP".
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        // Unlike in PNG, the name comes before the length and the length is little-endian.
        const std::size_t length = static_cast<unsigned char>(file[at + 4]) |
                                   static_cast<std::size_t>(static_cast<unsigned char>(file[at + 5])) << 8 |
                                   static_cast<std::size_t>(static_cast<unsigned char>(file[at + 6])) << 16 |
                                   static_cast<std::size_t>(static_cast<unsigned char>(file[at + 7])) << 24;
        names.push_back(file.substr(at, 4));
        // RIFF pads chunks to an even size without counting the padding: 5 data bytes take up 8 +
        // 5 + 1 = 14.
        at += 8 + length + (length % 2);
    }
    return names;
}

TEST_F(SavePhotoTest, PngKeepsEveryPixelWithOpaqueAlphaAndNoMetadata) {
    save_photo(photo, folder / "out.png");
    const std::string file = testing::read_file(folder / "out.png");
    ASSERT_EQ(file.substr(1, 3), "PNG");
    // The IHDR data starts at byte 16, after the signature, length and name; width and height take
    // 8 bytes and the bit depth one, which puts the colour type at 25.
    EXPECT_EQ(file[25], 6) << "colour type RGBA";
    // A list of permitted chunks also catches kinds of metadata nobody thought of; pHYs, the pixel
    // density, is tolerated.
    for (const std::string& chunk : png_chunks(file)) {
        EXPECT_TRUE(chunk == "IHDR" || chunk == "IDAT" || chunk == "IEND" || chunk == "pHYs") << chunk;
    }
    const VImage image = VImage::new_from_file((folder / "out.png").c_str());
    ASSERT_EQ(image.bands(), 4);
    // 255 is the highest 8-bit value, so a minimum of 255 means that the whole plane is opaque.
    EXPECT_EQ(image.extract_band(3).min(), 255);
    EXPECT_EQ(decode_photo(folder / "out.png"), photo);
}

// Smooth shading with a little grain, as a denoised photo has: rows that differ, but predictably.
Photo smooth_photo(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t grain = 12345;
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // At 512 by 384 the shades run from 0 to 199, from 40 to 199 and from 200 down to 105,
            // so even with grain the clamp changes nothing at that size.
            const int shades[3] = {(x * x + y * y) / 2048, 40 + (x + 2 * y) / 8, 200 - (x * y) / 2048};
            for (const int shade : shades) {
                // Unsigned arithmetic wraps, as this generator needs, and the fixed start gives
                // the same picture on each run. The grain is its top two bits, 0 to 3, since the
                // low bits of such a generator repeat after a few steps.
                grain = grain * 1103515245U + 12345U;
                rgb[i++] =
                    static_cast<std::uint8_t>(std::clamp(shade + static_cast<int>(grain >> 30), 0, 255));
            }
        }
    }
    return Photo(width, height, std::move(rgb));
}

TEST_F(SavePhotoTest, PngFiltersItsRowsSoAPhotoTakesFarLessThanUnfiltered) {
    const Photo smooth = smooth_photo(512, 384);
    const std::vector<std::uint8_t> encoded = encode_photo(smooth, SaveFormat::Png);

    // libvips' own default: no filter, zlib level 6.
    const VImage rgba =
        VImage::new_from_memory(const_cast<std::uint8_t*>(smooth.pixels().data()), smooth.pixels().size(),
                                smooth.width(), smooth.height(), 3, VIPS_FORMAT_UCHAR)
            .bandjoin_const({255});
    std::size_t unfiltered_size = 0;
    void* unfiltered = nullptr;
    // The image borrows the pixels of `smooth`, which must live until this write is done. The
    // added alpha band gives both files four channels, so that the sizes differ by filtering and
    // compression and not by content.
    rgba.write_to_buffer(".png", &unfiltered, &unfiltered_size, VImage::option()->set("strip", true));
    // The buffer was allocated by libvips for the caller, who has to release it with g_free.
    g_free(unfiltered);

    EXPECT_LT(static_cast<double>(encoded.size()), 0.8 * static_cast<double>(unfiltered_size));
    save_photo(smooth, folder / "smooth.png");
    // The gain in size must not cost a single pixel value.
    EXPECT_EQ(decode_photo(folder / "smooth.png"), smooth);
}

TEST_F(SavePhotoTest, JpegIsQuality95WithFullResolutionColourAndNoMetadata) {
    // The upper-case ending also checks that the format is chosen without regard to case.
    save_photo(photo, folder / "out.JPG");
    const std::string file = testing::read_file(folder / "out.JPG");
    ASSERT_EQ(file.substr(0, 2), "\xFF\xD8");
    bool found_frame = false;
    for (const auto& [marker, segment] : jpeg_segments(file)) {
        // 0xE1 to 0xEF cover Exif, XMP and colour profiles; 0xE0, the JFIF header, lies outside
        // the range and is allowed.
        EXPECT_FALSE(marker >= 0xE1 && marker <= 0xEF) << "application segment " << std::hex << int(marker);
        EXPECT_NE(marker, 0xFE) << "comment segment";
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            found_frame = true;
            ASSERT_EQ(segment[5], 3) << "three components";
            for (int component = 0; component < 3; ++component) {
                // The frame segment starts with precision (1 byte), height (2), width (2) and the
                // component count at 5; then follow three bytes per component: number, sampling,
                // table. 0x11 means sampling factors of 1 by 1, and with that in all three
                // components colour is stored at full resolution.
                EXPECT_EQ(static_cast<unsigned char>(segment[6 + component * 3 + 1]), 0x11)
                    << "sampling of component " << component;
            }
        }
    }
    // Without a frame header the checks inside the loop would be passed over in silence.
    EXPECT_TRUE(found_frame);
    EXPECT_LT(testing::mean_absolute_difference(decode_photo(folder / "out.JPG"), photo), 2.0);
    // Quality 95 scales the first entry of the standard luminance table, 16, down to 2.
    const auto segments = jpeg_segments(file);
    const auto table = std::ranges::find(segments, 0xDB, &std::pair<unsigned char, std::string>::first);
    ASSERT_NE(table, segments.end());
    // Byte 0 of the segment holds precision and table number, so the first entry is at 1. The
    // usual scaling for quality 95 is 200 - 2 * 95 = 10 percent, and (16 * 10 + 50) / 100 gives 2
    // in whole numbers.
    EXPECT_EQ(table->second[1], 2);
}

TEST_F(SavePhotoTest, WebpIsLossyWithoutMetadataAndWithoutVisibleAlpha) {
    save_photo(photo, folder / "out.WEBP");
    const std::string file = testing::read_file(folder / "out.WEBP");
    ASSERT_EQ(file.substr(0, 4), "RIFF");
    ASSERT_EQ(file.substr(8, 4), "WEBP");
    for (const std::string& chunk : webp_chunks(file)) {
        // "VP8 " with its trailing space is the lossy bitstream; a lossless file would have "VP8L"
        // and fail here, as would chunks with a profile, Exif or XMP.
        EXPECT_TRUE(chunk == "VP8 " || chunk == "VP8X" || chunk == "ALPH") << chunk;
    }
    if (file.substr(12, 4) == "VP8X") {
        // The flags are the first data byte of the chunk, at 12 + 8 = 20. The mask 0x2C joins the
        // bits for colour profile (0x20), Exif (0x08) and XMP (0x04) and leaves out the one for
        // alpha (0x10).
        EXPECT_EQ(file[20] & 0x2C, 0) << "metadata flags";
    }
    // The encoder leaves out an alpha plane that is 255 everywhere; if one is written, it is opaque.
    const VImage image = VImage::new_from_file((folder / "out.WEBP").c_str());
    if (image.bands() == 4) {
        EXPECT_EQ(image.extract_band(3).min(), 255);
    }
    // Lossy WebP always halves colour resolution; Pillow's file of this pattern differs by 8.2 as well.
    EXPECT_LT(testing::mean_absolute_difference(decode_photo(folder / "out.WEBP"), photo), 9.0);
}

TEST_F(SavePhotoTest, OtherExtensionsReceivePngData) {
    for (const char* name : {"out.bmp", "noextension", "out.tif"}) {
        save_photo(photo, folder / name);
        // Compares the full PNG signature, because the name no longer tells the format.
        EXPECT_EQ(testing::read_file(folder / name).substr(0, 8), "\x89PNG\r\n\x1A\n") << name;
    }
}

TEST_F(SavePhotoTest, MissingFoldersAreCreated) {
    save_photo(photo, folder / "a" / "b" / "c" / "out.png");
    EXPECT_EQ(decode_photo(folder / "a" / "b" / "c" / "out.png"), photo);
}

TEST_F(SavePhotoTest, ExistingFileIsReplacedAndNothingElseRemains) {
    testing::write_file(folder / "out.png", "old contents");
    save_photo(photo, folder / "out.png");
    EXPECT_EQ(decode_photo(folder / "out.png"), photo);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"out.png"});
}

TEST_F(SavePhotoTest, SymbolicLinkIsWrittenThrough) {
    testing::write_file(folder / "real.png", "old contents");
    fs::create_symlink(folder / "real.png", folder / "link.png");
    save_photo(photo, folder / "link.png");
    // Renaming a finished file over the given name would put a plain file in place of the link, so
    // the link must still be one and the new pixels must be in its target.
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    EXPECT_EQ(decode_photo(folder / "real.png"), photo);
}

TEST_F(SavePhotoTest, TargetThatIsAFolderFailsAndLeavesItAlone) {
    fs::create_directory(folder / "out.png");
    // A file inside reveals whether the folder was emptied or replaced on the way to the error.
    testing::write_file(folder / "out.png" / "inside.txt", "kept");
    EXPECT_THROW(save_photo(photo, folder / "out.png"), std::runtime_error);
    EXPECT_EQ(testing::read_file(folder / "out.png" / "inside.txt"), "kept");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"out.png"});
}

TEST_F(SavePhotoTest, NameWithoutFileIsRefused) {
    EXPECT_THROW(save_photo(photo, ""), std::runtime_error);
    // Appending an empty path leaves a trailing separator, so this names a folder and has no file
    // name.
    EXPECT_THROW(save_photo(photo, folder.path() / ""), std::runtime_error);
    EXPECT_TRUE(folder_entries().empty());
}

TEST_F(SavePhotoTest, FolderThatIsAFileFailsWithAClearMessage) {
    testing::write_file(folder / "plain", "a file");
    try {
        save_photo(photo, folder / "plain" / "out.png");
        FAIL() << "saved below a file";
    } catch (const std::runtime_error& error) {
        // The message has to contain the part of the path that stands in the way.
        EXPECT_NE(std::string(error.what()).find("plain"), std::string::npos) << error.what();
    }
    EXPECT_EQ(testing::read_file(folder / "plain"), "a file");
}

TEST_F(SavePhotoTest, FailedWriteKeepsTheExistingFile) {
    // A file size limit makes the write itself fail half-way, like a full disk.
    testing::write_file(folder / "out.png", "previous result");
    // Noise hardly compresses: 200 * 200 * 3 = 120000 random bytes stay far above the limit of
    // 10000 set below.
    const Photo large = testing::noisy_photo(200, 200);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default; when it is
    // ignored, the write returns an error that the program can handle.
    const auto previous_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered, because an ordinary process could not raise the hard one
    // again.
    limited.rlim_cur = 10000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Kept for after the restoration, since the limit also holds for files the test program itself
    // writes, its output included. If nothing is thrown, it stays empty and the search for the
    // name fails.
    std::string message;
    try {
        save_photo(large, folder / "out.png");
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previous_handler);

    EXPECT_NE(message.find("out.png"), std::string::npos) << message;
    EXPECT_EQ(testing::read_file(folder / "out.png"), "previous result");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"out.png"});
}

TEST_F(SavePhotoTest, EncoderFailureLeavesNoTemporaryFile) {
    // WebP cannot hold an image wider than 16383 pixels: the encoder fails after the temporary
    // file exists.
    testing::write_file(folder / "out.webp", "previous result");
    // Two rows are enough, as the width alone breaks the limit.
    const Photo too_wide = testing::pattern_photo(16400, 2);
    std::string message;
    try {
        save_photo(too_wide, folder / "out.webp");
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    EXPECT_NE(message.find("out.webp"), std::string::npos) << message;
    EXPECT_EQ(testing::read_file(folder / "out.webp"), "previous result");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"out.webp"});
}

TEST_F(SavePhotoTest, LackOfMemoryLeavesNoTemporaryFileAndSaysSo) {
    // The encoded WebP is copied into the program's memory after the temporary file exists; that
    // allocation fails here.
    testing::write_file(folder / "out.webp", "previous result");
    const Photo large = testing::noisy_photo(400, 300);
    std::string message;
    // Armed after the photo has been made, so that its own pixels do not set off the trap. C
    // libraries do not allocate through operator new and pass it by.
    fail_allocation_from = 16 * 1024;
    try {
        save_photo(large, folder / "out.webp");
    } catch (const std::runtime_error& error) {
        message = error.what();
    } catch (const std::bad_alloc&) {
        // Caught so that the trap is still disarmed below and the message check fails with a
        // readable reason.
        message = "std::bad_alloc escaped";
    }
    // Has to be read before the reset: 0 means that allocate() threw. The reset keeps a trap that
    // was not set off from hitting a later allocation.
    const bool allocation_failed = fail_allocation_from == 0;
    fail_allocation_from = 0;

    ASSERT_TRUE(allocation_failed) << "no allocation of that size happened";
    EXPECT_NE(message.find("out.webp"), std::string::npos) << message;
    EXPECT_NE(message.find("not enough memory"), std::string::npos) << message;
    EXPECT_EQ(testing::read_file(folder / "out.webp"), "previous result");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"out.webp"});
}

TEST_F(SavePhotoTest, ReadOnlyFolderFailsAndKeepsTheExistingFile) {
    testing::write_file(folder / "locked" / "out.png", "previous result");
    // Without the write right no file can be created or renamed in the folder, though those in it
    // can still be read.
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Passes the outer folder, not "locked": the helper demands write access to the folder it is
    // given and would otherwise report it as unreachable.
    const std::optional<bool> failed =
        fails_for_an_ordinary_user(folder.path(), [&] { save_photo(photo, folder / "locked" / "out.png"); });
    // Restored before the ASSERT, which may leave the test, so that the temporary folder can be
    // emptied.
    fs::permissions(folder / "locked", fs::perms::owner_all);
    ASSERT_TRUE(failed.has_value()) << "an ordinary user cannot reach " << folder.path();
    EXPECT_TRUE(*failed);
    EXPECT_EQ(testing::read_file(folder / "locked" / "out.png"), "previous result");
}

TEST_F(SavePhotoTest, ReplacedFileKeepsItsAccessRights) {
    testing::write_file(folder / "private.png", "old");
    // Rights narrower than a new file usually gets; if the old file is replaced by a new one, they
    // have to be carried over.
    fs::permissions(folder / "private.png", fs::perms::owner_read | fs::perms::owner_write);
    save_photo(photo, folder / "private.png");
    EXPECT_EQ(fs::status(folder / "private.png").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(decode_photo(folder / "private.png"), photo);
}

TEST_F(SavePhotoTest, ReadOnlyFileIsNotReplaced) {
    testing::write_file(folder / "locked.png", "previous result");
    // The folder itself stays writable, so the system would allow another file to be renamed over
    // this one; the file's own rights have to be respected.
    fs::permissions(folder / "locked.png", fs::perms::owner_read);
    const std::optional<bool> failed =
        fails_for_an_ordinary_user(folder.path(), [&] { save_photo(photo, folder / "locked.png"); });
    ASSERT_TRUE(failed.has_value()) << "an ordinary user cannot reach " << folder.path();
    EXPECT_TRUE(*failed);
    EXPECT_EQ(testing::read_file(folder / "locked.png"), "previous result");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"locked.png"});
}

TEST_F(SavePhotoTest, EncodedBytesMatchTheFileWritten) {
    save_photo(photo, folder / "out.png");
    const std::vector<std::uint8_t> encoded = encode_photo(photo, SaveFormat::Png);
    // Holds only if encoding the same photo twice gives the same bytes, with no time or file name
    // among them.
    EXPECT_EQ(testing::read_file(folder / "out.png"), std::string(encoded.begin(), encoded.end()));
}

}  // namespace
}  // namespace lumivane
