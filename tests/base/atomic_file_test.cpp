#include "base/atomic_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/text_file.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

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
        EXPECT_TRUE(fs::exists(file.temporary_path()));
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
        EXPECT_NE(std::string(failure.what()).find("cannot write \""), std::string::npos) << failure.what();
        EXPECT_NE(std::string(failure.what()).find("out.txt\": "), std::string::npos) << failure.what();
    }
    EXPECT_TRUE(names_in(folder.path()).empty());
}

TEST(AtomicFile, TheEndOfTheProcessRemovesTheTemporaryFilesStillOpen) {
    testing::TemporaryDirectory folder;
    AtomicFile file(folder / "result.png");
    file.write("partial");
    remove_unfinished_files();
    EXPECT_TRUE(names_in(folder.path()).empty());
}

TEST(TextFile, LineBreaks) {
    EXPECT_EQ(with_line_breaks("a\nb\n\n", LineBreaks::CrLf), "a\r\nb\r\n\r\n");
    EXPECT_EQ(with_line_breaks("no break", LineBreaks::CrLf), "no break");
#ifdef _WIN32
    EXPECT_EQ(with_line_breaks("a\nb\n", LineBreaks::System), "a\r\nb\r\n");
#else
    EXPECT_EQ(with_line_breaks("a\nb\n", LineBreaks::System), "a\nb\n");
#endif

    testing::TemporaryDirectory folder;
    write_text_file(folder / "log.txt", "Traceback\nline\n", LineBreaks::CrLf);
    EXPECT_EQ(testing::read_file(folder / "log.txt"), "Traceback\r\nline\r\n");
}

}  // namespace
}  // namespace lumivane
