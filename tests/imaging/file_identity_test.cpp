/*
 * Tests when refers_to_same_file takes two paths for one file. Existing files count as the same
 * through relative names, hard links and symbolic links, and equal contents do not make two files
 * one. Where a file is missing, the normalised absolute paths decide, and an empty path matches
 * nothing. The relative names work because the fixture makes its temporary folder the current one
 * and puts the former one back after each test.
 */
#include "imaging/file_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// Runs with the current folder set to a temporary one, to compare relative and absolute paths.
class FileIdentityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to be read before the next line changes it, since TearDown() returns there.
        previous_ = fs::current_path();
        fs::current_path(folder.path());
        testing::write_file(folder / "photo.jpg", "photo");
        testing::write_file(folder / "other.jpg", "other");
        fs::create_directory(folder / "sub");
    }
    // GoogleTest runs this before the fixture's members are destroyed, so the temporary folder is
    // no longer the current one when it is removed.
    void TearDown() override { fs::current_path(previous_); }

    TemporaryDirectory folder;

  private:
    fs::path previous_;
};

TEST_F(FileIdentityTest, SameFileHoweverItIsNamed) {
    // One more directory entry for the same file, and below it a link that has to be followed to
    // reach it.
    fs::create_hard_link(folder / "photo.jpg", folder / "hard.jpg");
    fs::create_symlink(folder / "photo.jpg", folder / "soft.jpg");
    const fs::path photo = folder / "photo.jpg";
    for (const fs::path& other :
         {fs::path("photo.jpg"), fs::path("./photo.jpg"), fs::path("sub/../photo.jpg"),
          folder / "sub" / ".." / "photo.jpg", fs::path(folder.path().string() + "//photo.jpg"),
          folder / "hard.jpg", folder / "soft.jpg", fs::path("soft.jpg")}) {
        EXPECT_TRUE(refers_to_same_file(photo, other)) << other;
        // The answer must not depend on the order of the arguments.
        EXPECT_TRUE(refers_to_same_file(other, photo)) << other;
    }
}

TEST_F(FileIdentityTest, DifferentFiles) {
    // The copy has the same bytes but is another file. "sub/photo.jpg" does not exist and shares
    // nothing but its last name with the photo.
    fs::copy_file(folder / "photo.jpg", folder / "copy.jpg");
    for (const fs::path& other :
         {fs::path("other.jpg"), fs::path("copy.jpg"), fs::path("sub"), fs::path("sub/photo.jpg")}) {
        EXPECT_FALSE(refers_to_same_file(folder / "photo.jpg", other)) << other;
    }
}

TEST_F(FileIdentityTest, MissingFilesCompareByNormalisedAbsolutePath) {
    struct Case {
        fs::path a;
        fs::path b;
        bool same;
    };
    const fs::path missing = folder / "missing.png";
    // Relative names count from the current folder, "." and ".." are resolved in the text of the
    // path, a trailing slash makes no difference, and upper and lower case do.
    for (const Case& c : {Case{missing, "missing.png", true}, Case{missing, "sub/../missing.png", true},
                          Case{missing, "./sub/./../missing.png", true},
                          Case{"missing.png", "photo.jpg", false}, Case{missing, "sub/missing.png", false},
                          Case{"gone/", "gone", true}, Case{"photo.jpg", "Photo.jpg", false}}) {
        EXPECT_EQ(refers_to_same_file(c.a, c.b), c.same) << c.a << " " << c.b;
    }
}

TEST_F(FileIdentityTest, DanglingLinkComparesByPath) {
    // The link's target does not exist, so there is no file to compare and the link counts under
    // its own name, not under that of its target.
    fs::create_symlink(folder / "nowhere.png", folder / "dangling.png");
    EXPECT_FALSE(refers_to_same_file(folder / "dangling.png", folder / "nowhere.png"));
    EXPECT_TRUE(refers_to_same_file(folder / "dangling.png", "dangling.png"));
}

TEST_F(FileIdentityTest, EmptyPathIsNeverTheSame) {
    EXPECT_FALSE(refers_to_same_file("", "photo.jpg"));
    EXPECT_FALSE(refers_to_same_file("photo.jpg", ""));
    EXPECT_FALSE(refers_to_same_file("", ""));
}

}  // namespace
}  // namespace lumivane
