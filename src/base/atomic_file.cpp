#include "base/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/utf8_text.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lumivane {
namespace {

namespace fs = std::filesystem;

constexpr int NAME_ATTEMPTS = 100;
// Larger writes are split, as Windows' _write takes an unsigned count.
constexpr std::size_t WRITE_CHUNK = std::size_t{1} << 24;

int open_new_file(const fs::path& path) {
#ifdef _WIN32
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

int close_descriptor(int descriptor) {
#ifdef _WIN32
    return _close(descriptor);
#else
    return ::close(descriptor);
#endif
}

void sync_to_disk(int descriptor) {
#ifdef _WIN32
    const int result = _commit(descriptor);
#else
    const int result = ::fsync(descriptor);
#endif
    if (result != 0) {
        throw std::system_error(errno, std::system_category());
    }
}

// Makes the rename itself durable; best-effort, the file is complete either way.
void sync_folder(const fs::path& folder) {
#ifndef _WIN32
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
#else
    (void)folder;
#endif
}

// The temporary files open in this process. Never destroyed, so usable until _Exit.
struct UnfinishedFiles {
    std::mutex mutex;
    std::vector<AtomicFile*> files;
};

UnfinishedFiles& unfinished_files() {
    static auto* files = new UnfinishedFiles;
    return *files;
}

void forget_unfinished(AtomicFile* file) noexcept {
    UnfinishedFiles& unfinished = unfinished_files();
    const std::lock_guard lock(unfinished.mutex);
    std::erase(unfinished.files, file);
}

// Renaming over a device, a pipe or a socket would replace it by a plain file (/dev/null would become
// a photo, the reader of a pipe would wait forever): only a regular file, a symbolic link (the link
// itself is replaced) or nothing may be at the target.
void refuse_special_target(const fs::path& target) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    if (error || !fs::exists(status) || fs::is_regular_file(status) || fs::is_symlink(status) ||
        fs::is_directory(status)) {
        return;  // nothing there, or what the rename itself refuses with the system's reason
    }
    throw std::runtime_error(
        "cannot write " + quoted_path(target) +
        ": it is not a regular file (a device, a pipe or a socket) and is left as it is");
}

}  // namespace

AtomicFile::AtomicFile(const fs::path& target) : target_(target) {
    refuse_special_target(target);
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // The list stays locked from the file's creation to its entry, so that an interrupt's clean-up,
    // which takes the same lock, never misses a file that already exists; the room is made first so
    // that the entry itself cannot fail.
    UnfinishedFiles& unfinished = unfinished_files();
    const std::lock_guard lock(unfinished.mutex);
    unfinished.files.reserve(unfinished.files.size() + 1);
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        // A short name of its own rather than the target's with a suffix: every name the file system
        // takes for the target (up to 255 bytes) must leave room for the temporary one.
        char name[32];
        std::snprintf(name, sizeof name, ".lumivane-%016llx.tmp",
                      static_cast<unsigned long long>(generator()));
        fs::path candidate = target.parent_path() / name;
        const int descriptor = open_new_file(candidate);
        if (descriptor >= 0) {
            temporary_path_ = std::move(candidate);
            descriptor_ = descriptor;
            unfinished.files.push_back(this);
            return;
        }
        if (errno != EEXIST) {
            throw std::runtime_error("cannot write " + quoted_path(target) + ": " +
                                     std::system_category().message(errno));
        }
    }
    throw std::runtime_error("cannot write " + quoted_path(target) + ": no free temporary file name");
}

AtomicFile::~AtomicFile() {
    forget_unfinished(this);
    if (committed_) {
        return;
    }
    const int descriptor = descriptor_.exchange(-1);
    if (descriptor >= 0) {
        close_descriptor(descriptor);
    }
    std::error_code ignored;
    fs::remove(temporary_path_, ignored);
}

void AtomicFile::write(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t count = std::min(WRITE_CHUNK, bytes.size() - written);
#ifdef _WIN32
        const auto result = _write(descriptor(), bytes.data() + written, static_cast<unsigned>(count));
#else
        const auto result = ::write(descriptor(), bytes.data() + written, count);
#endif
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::system_category());
        }
        written += static_cast<std::size_t>(result);
    }
}

void AtomicFile::close() {
    const int descriptor = descriptor_.exchange(-1);
    if (descriptor >= 0 && close_descriptor(descriptor) != 0) {
        throw std::system_error(errno, std::system_category());
    }
}

void AtomicFile::commit(std::optional<fs::perms> permissions) {
    sync_to_disk(descriptor());
    close();
    refuse_special_target(target_);  // again: one may have appeared while the file was written
    if (permissions) {
        std::error_code ignored;  // the file is complete either way; its rights are a courtesy
        fs::permissions(temporary_path_, *permissions, ignored);
    }
    fs::rename(temporary_path_, target_);
    committed_ = true;
    forget_unfinished(this);
    sync_folder(target_.parent_path());
}

void AtomicFile::remove_now() noexcept {
#ifdef _WIN32
    const int descriptor = descriptor_.exchange(-1);
    if (descriptor >= 0) {
        close_descriptor(descriptor);
    }
#endif
    std::error_code ignored;
    fs::remove(temporary_path_, ignored);
}

void replace_file_atomically(const fs::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

void remove_unfinished_files() noexcept {
    try {
        UnfinishedFiles& unfinished = unfinished_files();
        const std::lock_guard lock(unfinished.mutex);
        for (AtomicFile* file : unfinished.files) {
            file->remove_now();
        }
    } catch (...) {
        // Locking the list may throw std::system_error. The process is ending at once (Ctrl+C): a
        // file that cannot be removed now has nobody left to report to.
    }
}

}  // namespace lumivane
