#pragma once
// The one way the program replaces a file: the bytes go to a new file with a short random name beside
// the target, which is flushed to the disk, renamed over the target, and the folder synced, so the
// target is always either its earlier content or the complete new one. A target that is a device, a
// pipe or a socket is never replaced. Any thread may use its own AtomicFile;
// remove_unfinished_files may be called from any thread.

#include <atomic>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lumivane {

class AtomicFile {
  public:
    // Creates the temporary file beside `target` (whose folder must exist), open for writing.
    // Throws std::runtime_error ("cannot write \"<target>\": <reason>") when it cannot, or when
    // something other than a regular file, a symbolic link or a folder is at the target.
    explicit AtomicFile(const std::filesystem::path& target);
    // Unless committed, closes and removes the temporary file, whatever unwinds through it.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The open temporary file, for writers that stream into a descriptor.
    int descriptor() const { return descriptor_.load(); }
    const std::filesystem::path& temporary_path() const { return temporary_path_; }

    // Appends bytes; throws std::system_error on a failed write.
    void write(std::string_view bytes);

    // Flushes the file to the disk, closes it, gives it `permissions` when set, renames it over the
    // target and syncs the folder (best-effort). Throws std::system_error,
    // std::filesystem::filesystem_error, or std::runtime_error when a device, a pipe or a socket has
    // taken the target's place meanwhile; the target then keeps its earlier content.
    void commit(std::optional<std::filesystem::perms> permissions = std::nullopt);

    // For remove_unfinished_files, under its lock: removes the file now. On Windows an open file
    // cannot be removed, so it is closed first (its writer then fails, which is fine at the end of
    // the process); elsewhere it stays open for the writer and disappears from the folder.
    void remove_now() noexcept;

  private:
    void close();

    std::filesystem::path target_;
    std::filesystem::path temporary_path_;
    std::atomic<int> descriptor_{-1};
    bool committed_ = false;
};

// Replaces the whole content of `target` with `bytes` through an AtomicFile. Throws as AtomicFile.
void replace_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Removes the temporary files of every AtomicFile still open in this process, for an end that does
// not unwind (the batch tool's second Ctrl+C ends with _Exit right after). Never throws.
void remove_unfinished_files() noexcept;

}  // namespace lumivane
