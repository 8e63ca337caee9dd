/*
 * Exercises the replacement of a file through a temporary one beside it, on real files in a fresh
 * temporary folder for each test. An AtomicFile takes content by write() and puts it at the target
 * on commit(); replace_file_atomically does the same job in one call. The tests look at two things
 * afterwards: what stands at the target, and whether names_in finds a leftover beside it. Pipes,
 * sockets, devices and folder rights are covered where the platform is not Windows. A last test
 * covers the line breaks of text files.
 */
#include "base/atomic_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "base/text_file.h"
#include "base/utf8_text.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// Gives bare names without the folder, in whatever order the system lists them. The tests
// therefore compare whole lists where one name is expected, and otherwise just the count.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(AtomicFile, ReplacesTheWholeContentAndLeavesNothingBeside) {
    testing::TemporaryDirectory folder;
    const fs::path target = folder / "settings.txt";
    // Longer than the new content on purpose: writing over it in place without truncating would
    // leave its tail after "new".
    testing::write_file(target, "an earlier and longer content");

    replace_file_atomically(target, "new");

    EXPECT_EQ(testing::read_file(target), "new");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"settings.txt"});
}

TEST(AtomicFile, AnUncommittedFileLeavesTheTargetAsItWas) {
    testing::TemporaryDirectory folder;
    const fs::path target = folder / "photo.png";
    testing::write_file(target, "earlier");
    try {
        AtomicFile file(target);
        file.write("half of the new cont");
        // Proves that a temporary file really was on disk; without this the check for leftovers
        // below could pass with nothing ever created.
        EXPECT_TRUE(fs::exists(file.temporary_path()));
        // Leaves the block without commit(). Unwinding destroys the AtomicFile before the handler
        // is entered, so the checks below see the folder after its cleanup.
        throw std::runtime_error("the encoder failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(testing::read_file(target), "earlier");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"photo.png"});
}

TEST(AtomicFile, AMissingFolderIsReportedWithTheTargetsName) {
    testing::TemporaryDirectory folder;
    try {
        replace_file_atomically(folder / "gone" / "out.txt", "x");
        FAIL() << "no failure reported";
    } catch (const std::runtime_error& failure) {
        // The path between the two fragments depends on the temporary folder, so the start of the
        // message and the end of the quoted path are looked for separately.
        EXPECT_NE(std::string(failure.what()).find("cannot write \""), std::string::npos) << failure.what();
        EXPECT_NE(std::string(failure.what()).find("out.txt\": "), std::string::npos) << failure.what();
    }
    EXPECT_TRUE(names_in(folder.path()).empty());
}

// A folder that takes no new file fails at once with the system's reason, not after a hundred names.
TEST(AtomicFile, AFolderThatTakesNoFileGivesTheSystemsReason) {
    testing::TemporaryDirectory folder;
    testing::write_file(folder / "a-file", "x");
    struct Case {
        fs::path target;
        // An error code whose system text must end the message, such as ENOENT for the folder that
        // does not exist.
        int error;
    };
    std::vector<Case> cases = {{folder / "gone" / "out.txt", ENOENT}};
#ifndef _WIN32
    cases.push_back({folder / "a-file" / "out.txt", ENOTDIR});
    fs::create_directory(folder / "read-only");
    // Without the write right the folder can still be entered and listed, but takes no new entry,
    // hence EACCES.
    fs::permissions(folder / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    if (access((folder / "read-only").c_str(), W_OK) != 0) {  // the superuser may write anywhere
        cases.push_back({folder / "read-only" / "out.txt", EACCES});
    }
#endif
    for (const auto& c : cases) {
        try {
            replace_file_atomically(c.target, "x");
            ADD_FAILURE() << c.target << ": no failure reported";
        } catch (const std::runtime_error& failure) {
            // Compares the complete message, so a different reason or additional text after it
            // fails the test.
            EXPECT_EQ(std::string(failure.what()), "cannot write " + quoted_path(c.target) + ": " +
                                                       std::system_category().message(c.error));
        }
    }
#ifndef _WIN32
    // Gives the owner full rights back before the temporary folder goes out of scope.
    fs::permissions(folder / "read-only", fs::perms::owner_all);
#endif
}

TEST(AtomicFile, TheEndOfTheProcessRemovesTheTemporaryFilesStillOpen) {
    testing::TemporaryDirectory folder;
    AtomicFile file(folder / "result.png");
    file.write("partial");
    // Called while the AtomicFile is still in scope, so the removal cannot be the work of its
    // destructor. That destructor runs afterwards, when the temporary file is already gone.
    remove_unfinished_files();
    EXPECT_TRUE(names_in(folder.path()).empty());
}

#ifndef _WIN32
// The longest name the file system takes (255 bytes) works: the temporary file beside it has a short
// name of its own.
TEST(AtomicFile, TheLongestNameWorks) {
    testing::TemporaryDirectory folder;
    // 251 letters and the 4 characters of ".png" make 255 bytes, so a temporary name formed by
    // adding to this one would be too long.
    const fs::path target = folder / (std::string(251, 'n') + ".png");
    replace_file_atomically(target, "old");
    // The first call creates the target and the second replaces it, so both ways are tried with
    // the long name.
    replace_file_atomically(target, "new");
    EXPECT_EQ(testing::read_file(target), "new");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{target.filename().string()});
}

// A rename would replace a device, a pipe or a socket by a plain file (/dev/null would become a
// photo, the reader of a pipe would wait for good): they are refused and left as they are.
TEST(AtomicFile, APipeOrSocketAtTheTargetIsLeftAsItIs) {
    testing::TemporaryDirectory folder;
    std::vector<std::pair<fs::path, fs::file_type>> specials;
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    specials.emplace_back(folder / "pipe", fs::file_type::fifo);

    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (folder / "socket").string();
    // sun_path is a fixed array. Strictly less leaves room for the terminating zero, which the
    // copy below includes with size() + 1.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    // Binding creates the socket's entry in the folder; no connection is needed for the test.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    specials.emplace_back(folder / "socket", fs::file_type::socket);

    for (const auto& [target, type] : specials) {
        try {
            replace_file_atomically(target, "a photo");
            ADD_FAILURE() << target << " was replaced";
        } catch (const std::runtime_error& failure) {
            EXPECT_NE(std::string(failure.what()).find("not a regular file"), std::string::npos)
                << failure.what();
        }
        // Reads the type of the entry itself without opening it, which for a pipe could block.
        EXPECT_EQ(fs::symlink_status(target).type(), type) << target;
    }
    // Closing the descriptor does not remove the socket's name from the folder, so the count below
    // still includes it.
    close(listener);
    EXPECT_EQ(names_in(folder.path()).size(), specials.size()) << "a temporary file was left behind";
}

// A device like /dev/null of its own; only the superuser may make one.
TEST(AtomicFile, ADeviceAtTheTargetIsLeftAsItIs) {
    testing::TemporaryDirectory folder;
    const fs::path null = folder / "null";
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no character devices: only the superuser may make one";
    }
    try {
        replace_file_atomically(null, "a photo");
        ADD_FAILURE() << "the device was replaced";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find("not a regular file"), std::string::npos)
            << failure.what();
    }
    // The message alone would not show that the node survived, so its type is read again.
    EXPECT_EQ(fs::symlink_status(null).type(), fs::file_type::character);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"null"});
}

// A pipe made at the target while the file is written (a photo takes seconds to encode) is refused
// at the rename as well, and the temporary file goes.
TEST(AtomicFile, APipeMadeAtTheTargetWhileWritingIsLeftAsItIs) {
    testing::TemporaryDirectory folder;
    const fs::path target = folder / "result.png";
    {
        AtomicFile file(target);
        file.write("a photo");
        // Made after the AtomicFile was opened and written, when the target did not yet exist.
        // Only a check during commit() can notice it.
        ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
        try {
            file.commit();
            ADD_FAILURE() << "the pipe was replaced";
        } catch (const std::runtime_error& failure) {
            EXPECT_NE(std::string(failure.what()).find("not a regular file"), std::string::npos)
                << failure.what();
        }
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(target)));
    // The inner block has ended by now, so the AtomicFile is destroyed and its temporary file must
    // be gone, whether the failed commit() or the destructor removed it.
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"result.png"});
}
#endif

TEST(TextFile, LineBreaks) {
    EXPECT_EQ(with_line_breaks("a\nb\n\n", LineBreaks::CrLf), "a\r\nb\r\n\r\n");
    EXPECT_EQ(with_line_breaks("no break", LineBreaks::CrLf), "no break");
#ifdef _WIN32
    EXPECT_EQ(with_line_breaks("a\nb\n", LineBreaks::System), "a\r\nb\r\n");
#else
    EXPECT_EQ(with_line_breaks("a\nb\n", LineBreaks::System), "a\nb\n");
#endif

    testing::TemporaryDirectory folder;
    // CrLf is asked for explicitly, so the expected bytes are the same on each platform. A
    // text-mode stream on Windows would turn the "\r\n" into "\r\r\n".
    write_text_file(folder / "log.txt", "Traceback\nline\n", LineBreaks::CrLf);
    EXPECT_EQ(testing::read_file(folder / "log.txt"), "Traceback\r\nline\r\n");
}

}  // namespace
}  // namespace lumivane
