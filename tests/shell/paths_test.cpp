/*
 * Checks where the program places its folders and files, and how it reads and writes the
 * remembered image folder and other small settings files. Most tests build on a fixture that
 * points the home folder, APPDATA and the settings folder into a temporary directory, then write
 * files there and call the function under test. The environment, the path globals and the current
 * directory belong to the whole process, so whatever a test changes has to be put back before the
 * next one runs.
 */
#include "shell/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/native_windows.h"
#include "shell/settings_file.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;
using testing::write_file;

TEST(PathsHeader, NamesTheModelFile) {
    EXPECT_EQ(lumivane::VREL_AI_FILE, "SCUNet-GAN.onnx");
}

// A private home, APPDATA and settings folder for one test; the globals are restored afterwards.
class PathsTest : public ::testing::Test {
  protected:
    // The initializers copy the path globals before the body replaces VREL_REG_PATH. Only the home
    // folder is created here; the settings folder is merely named, so that tests can tell whether
    // the code under test creates it.
    PathsTest()
        : home_(HOME_VARIABLE, root_.path().string() + "/home"),
          appdata_("APPDATA", (root_ / "appdata").string()),
          saved_settings_(VREL_REG_PATH),
          saved_runtime_(RUNTIME_BASE_DIRECTORY) {
        fs::create_directories(root_ / "home");
        VREL_REG_PATH = root_ / "appdata" / "tovasett";
    }
    // This body runs before the members are destroyed, so the process has left the temporary
    // directory by the time root_ goes. The error code overload keeps a failed change of directory
    // from throwing out of the destructor.
    ~PathsTest() override {
        VREL_REG_PATH = saved_settings_;
        RUNTIME_BASE_DIRECTORY = saved_runtime_;
        std::error_code ignored;
        fs::current_path(saved_current_, ignored);
    }

    fs::path home() const { return root_ / "home"; }
    void write_last_folder(const std::string& bytes) { write_file(VREL_REG_PATH / "lumivane.txt", bytes); }

#ifdef _WIN32
    static constexpr const char* HOME_VARIABLE = "USERPROFILE";
#else
    static constexpr const char* HOME_VARIABLE = "HOME";
#endif
    // Must stay the first member: home_ and appdata_ are built from its path, and as the first one
    // it is destroyed last.
    TemporaryDirectory root_;
    ScopedEnvironment home_;
    ScopedEnvironment appdata_;
    fs::path saved_settings_;
    fs::path saved_runtime_;
    // Read during construction, before a test body can change the current directory.
    fs::path saved_current_ = fs::current_path();
};

TEST_F(PathsTest, AppdataEmptyOrUnsetMeansHomeRoaming) {
    for (const auto& value : {std::optional<std::string>(""), std::optional<std::string>()}) {
        // Overrides the fixture's value for one pass only. The check after the loop relies on its
        // destructor bringing the fixture's APPDATA back.
        ScopedEnvironment appdata("APPDATA", value);
        EXPECT_EQ(_appdata_directory(), home() / "AppData" / "Roaming");
    }
    EXPECT_EQ(_appdata_directory(), root_ / "appdata");
}

TEST_F(PathsTest, DirectoriesHangBelowAppdata) {
    // The fixture restores the settings and runtime folders but not this global, so the test keeps
    // and restores it itself.
    const fs::path saved_appdata = APPDATA_DIRECTORY;
    compute_appdata_paths();
    compute_settings_and_runtime_paths();
    EXPECT_EQ(VREL_AI_PATH, root_ / "appdata" / "IN-VRELSOFT-TI" / "AI-Bibliothek" / "SCUNet-GAN.onnx");
    EXPECT_EQ(LOGS_DIRECTORY, root_ / "appdata" / "IN-VRELSOFT-TI" / "logs");
    EXPECT_EQ(VREL_REG_PATH, root_ / "appdata" / "tovasett");
    EXPECT_FALSE(fs::exists(VREL_REG_PATH));  // computed, never created here
    // canonical resolves symbolic links, so the expected runtime folder is the executable's real
    // folder even if it was started through a link.
    EXPECT_EQ(RUNTIME_BASE_DIRECTORY, fs::canonical(*executable_file()).parent_path());
    APPDATA_DIRECTORY = saved_appdata;
}

// The tilde counts only as the whole first component: "~other/x" is not looked up as another
// user's home, and "a/~" stays as it is.
TEST_F(PathsTest, ExpandUserOnlyExpandsALeadingTilde) {
    EXPECT_EQ(expand_user("~"), home());
    EXPECT_EQ(expand_user("~/Bilder"), home() / "Bilder");
    EXPECT_EQ(expand_user("~other/x"), fs::path("~other/x"));
    EXPECT_EQ(expand_user("a/~"), fs::path("a/~"));
}

TEST_F(PathsTest, PicturesFolderOrHome) {
    // A Pictures folder named by the system does not depend on the private home, so the
    // expectations below would not hold.
    if (native_windows().pictures_known_folder()) {
        GTEST_SKIP() << "the system names the Pictures folder";
    }
    // The order matters: the first call has to find no Pictures folder, the second one finds the
    // folder just created.
    EXPECT_EQ(_windows_pictures_directory(), home());
    fs::create_directories(home() / "Pictures");
    EXPECT_EQ(_windows_pictures_directory(), home() / "Pictures");
}

struct LastFolderCase {
    const char* name;
    std::string content;  // "@" stands for the remembered folder's path
    enum class Expect { folder, current_directory, pictures } expect;
};

class LastFolderTable : public PathsTest, public ::testing::WithParamInterface<LastFolderCase> {};

TEST_P(LastFolderTable, LoadsTheRememberedFolderOrAFallback) {
    const LastFolderCase& test = GetParam();
    // The blanks inside the name show that trimming touches only the ends of the file's content.
    const fs::path folder = root_ / "photos with blanks";
    fs::create_directories(folder);
    fs::create_directories(home() / "Pictures");
    // Makes the current directory differ from both the remembered folder and Pictures, so that the
    // three possible results can be told apart.
    fs::current_path(root_.path());
    std::string content = test.content;
    // Replaces the first "@" only; contents without one are written as they are.
    if (const auto at = content.find('@'); at != std::string::npos) {
        content.replace(at, 1, folder.string());
    }
    write_last_folder(content);

    const fs::path loaded = _load_last_image_directory();
    switch (test.expect) {
        case LastFolderCase::Expect::folder:
            EXPECT_EQ(loaded, folder);
            break;
        case LastFolderCase::Expect::current_directory:
            // Compares the directories themselves, not their spelling, since the same folder may
            // come back as a relative path or through a link.
            EXPECT_TRUE(fs::equivalent(loaded, root_.path())) << loaded;
            break;
        case LastFolderCase::Expect::pictures:
            EXPECT_EQ(loaded, testing::expected_pictures_folder(home()));
            break;
    }
}

// Blank content leads to the current directory, whereas content that names no usable folder leads
// to Pictures. A byte order mark is not skipped, so that row names no folder. In the last row the
// "@" grows to the folder's path, followed by SETTINGS_FILE_MAX_BYTES blanks: trimmed, it would be
// a valid folder, but the file exceeds the limit by the length of that path and is refused.
const LastFolderCase LAST_FOLDER_CASES[] = {
    {"Plain", "@", LastFolderCase::Expect::folder},
    {"SurroundedBySpacesAndLineBreak", "  @ \r\n", LastFolderCase::Expect::folder},
    {"Empty", "", LastFolderCase::Expect::current_directory},
    {"OnlyWhiteSpace", " \t\n", LastFolderCase::Expect::current_directory},
    {"ByteOrderMark", "\xEF\xBB\xBF@", LastFolderCase::Expect::pictures},
    {"NotUtf8", "@\xFF", LastFolderCase::Expect::pictures},
    {"DeletedFolder", "@/gone", LastFolderCase::Expect::pictures},
    {"LargerThanASettingsFileIsRead", "@" + std::string(SETTINGS_FILE_MAX_BYTES, ' '),
     LastFolderCase::Expect::pictures},
};

INSTANTIATE_TEST_SUITE_P(Cases, LastFolderTable, ::testing::ValuesIn(LAST_FOLDER_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// At most SETTINGS_FILE_MAX_BYTES of a settings file are read: a larger one counts as unusable, and a
// huge one costs neither memory nor time.
TEST_F(PathsTest, SettingsFilesAreReadUpToTheirLimitOnly) {
    const fs::path file = root_ / "lumivane.bin";
    write_file(file, std::string(SETTINGS_FILE_MAX_BYTES, 'x'));
    EXPECT_EQ(read_settings_file(file), std::string(SETTINGS_FILE_MAX_BYTES, 'x'));
    write_file(file, std::string(SETTINGS_FILE_MAX_BYTES + 1, 'x'));
    EXPECT_EQ(read_settings_file(file), std::nullopt);
    // 3 << 30 is 3221225472 bytes, too large for a 32-bit int, hence the wide type.
    fs::resize_file(file, std::uintmax_t{3} << 30);  // sparse: no disk space taken
    EXPECT_EQ(read_settings_file(file), std::nullopt);
    // The same file is readable again once it is small, so a refusal depends on the present size
    // alone.
    write_file(file, "EN");
    EXPECT_EQ(read_settings_file(file), "EN");
}

TEST_F(PathsTest, LastFolderFileAbsentGivesPictures) {
    const fs::path pictures = testing::expected_pictures_folder(home());
    // Nothing has written the settings file here. The Pictures folder may be absent as well, and
    // then the home folder is the last resort.
    EXPECT_EQ(_load_last_image_directory(), fs::is_directory(pictures) ? pictures : home());
}

TEST_F(PathsTest, LastFolderWithTildeIsExpanded) {
    fs::create_directories(home() / "Bilder");
    write_last_folder("~/Bilder");
    EXPECT_EQ(_load_last_image_directory(), home() / "Bilder");
}

TEST_F(PathsTest, SavingWritesThePhotosFolderAndCreatesTheSettingsFolder) {
    const fs::path folder = root_ / "shoot";
    fs::create_directories(folder);
    // cat.jpg does not exist: only its folder has to. The file then holds the bare path without a
    // line break, which the load reads back.
    _save_last_image_directory(folder / "cat.jpg");
    EXPECT_EQ(testing::read_file(VREL_REG_PATH / "lumivane.txt"), folder.string());
    EXPECT_EQ(_load_last_image_directory(), folder);
}

TEST_F(PathsTest, SavingForAVanishedFolderWritesNothing) {
    write_last_folder("earlier");
    // The photo's folder was never created, so the save must leave the earlier content untouched.
    _save_last_image_directory(root_ / "gone" / "cat.jpg");
    EXPECT_EQ(testing::read_file(VREL_REG_PATH / "lumivane.txt"), "earlier");
}

TEST_F(PathsTest, AFailedSaveKeepsTheEarlierContent) {
#ifdef _WIN32
    GTEST_SKIP() << "a full disk is simulated through POSIX's file size limit";
#else
    write_last_folder("earlier");
    {
        // The disk takes only four bytes of the new content.
        const testing::FileSizeLimit limit(4);
        // root_ exists, so the save gets as far as writing and fails there. The limit ends with
        // the block, before the checks below.
        _save_last_image_directory(root_ / "cat.jpg");
    }
    EXPECT_EQ(testing::read_file(VREL_REG_PATH / "lumivane.txt"), "earlier");
    // A single entry in the folder shows that the failed save left no partial or temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(VREL_REG_PATH), fs::directory_iterator()), 1);
#endif
}

TEST_F(PathsTest, IconSearchPrefersTheRuntimeFolderThenTheCurrentDirectory) {
    RUNTIME_BASE_DIRECTORY = root_ / "bin";
    fs::create_directories(RUNTIME_BASE_DIRECTORY);
    fs::create_directories(root_ / "work");
    fs::current_path(root_ / "work");
    EXPECT_EQ(_icon_path(), RUNTIME_BASE_DIRECTORY / "_VREL_icon.ico");  // found nowhere: first candidate

    write_file(root_ / "work" / "_VREL_icon.ico", "icon");
    EXPECT_EQ(_icon_path(), root_ / "work" / "_VREL_icon.ico");

    // Both places now hold an icon, and the runtime folder wins over the current directory.
    write_file(RUNTIME_BASE_DIRECTORY / "_VREL_icon.ico", "icon");
    EXPECT_EQ(_icon_path(), RUNTIME_BASE_DIRECTORY / "_VREL_icon.ico");

    fs::create_directories(root_ / "work2" / "_VREL_icon.ico");  // a folder is not an icon file
    // The icon in the runtime folder has to go, or it would be found first and the folder posing
    // as an icon would not be tested.
    fs::remove(RUNTIME_BASE_DIRECTORY / "_VREL_icon.ico");
    fs::current_path(root_ / "work2");
    EXPECT_EQ(_icon_path(), RUNTIME_BASE_DIRECTORY / "_VREL_icon.ico");
}

TEST_F(PathsTest, ResourceFilesLieInTheRuntimeFolder) {
    RUNTIME_BASE_DIRECTORY = root_ / "bin";
    EXPECT_EQ(_languages_path(), root_ / "bin" / "languages.json");
    // The language code is upper case everywhere else, but the file name uses it in lower case:
    // "IT" gives flag_it.png.
    EXPECT_EQ(_flag_image_path("IT"), root_ / "bin" / "flag_it.png");
    // The remembered folder and the language preference are separate files that differ only in
    // their extension.
    EXPECT_EQ(_folderpx1_path(), VREL_REG_PATH / "lumivane.txt");
    EXPECT_EQ(_language_preference_path(), VREL_REG_PATH / "lumivane.bin");
}

}  // namespace
}  // namespace lumivane
