// Paths outside the ANSI code page through the Windows calls of the shell: the wide command line,
// the environment, the Pictures known folder and the last-folder settings file.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include "base/utf8_text.h"
#include "platform/native_windows.h"
#include "shell/command_line.h"
#include "shell/paths.h"
#include "support/non_ansi_text.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// Each test gets a real folder whose name the ANSI code page cannot hold. The constructor body can
// create it because the members, including `folder`, are initialised first.
class NonAnsiPathsTest : public ::testing::Test {
  protected:
    NonAnsiPathsTest() { fs::create_directories(folder); }
    ~NonAnsiPathsTest() override {
        // Both globals are emptied before the members are destroyed, so a path into this test's
        // temporary folder does not carry over into the next test of the process.
        APPDATA_DIRECTORY.clear();
        VREL_REG_PATH.clear();
    }

    testing::TemporaryDirectory temporary;
    // Must stay declared after `temporary`, which its initialiser reads. The preferred separators
    // matter because the tests compare this path as text with what Windows gives back.
    fs::path folder = (temporary / path_from_utf8(testing::NON_ANSI_FOLDER)).make_preferred();
};

TEST_F(NonAnsiPathsTest, ProgramArgumentsComeFromTheWideCommandLine) {
    const fs::path program = executable_file()->parent_path() / "echo_arguments.exe";
    const std::string photo = path_to_utf8(folder / "Bild 1.png");
    // The list mixes a separate value, an `=` value, a bare non-ASCII word and the hard quoting
    // cases: spaces, inner quotes and a final backslash, which would escape a closing quote if it
    // were not doubled.
    const std::vector<std::string> arguments = {"--input", photo, "--output=" + photo, "写真", "a \"b\" c\\"};

    const testing::ProcessResult result = testing::run_program(program, arguments);

    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
    std::string expected;
    for (const std::string& argument : arguments) {
        expected += argument + "\n";
    }
    // The helper writes in binary mode, so each argument ends in a bare "\n" and the comparison
    // can be exact to the byte.
    EXPECT_EQ(result.standard_output, expected);
    const ParseOutcome outcome = parse_command_line(arguments);
    EXPECT_EQ(outcome.options.input_path, photo);
    EXPECT_EQ(outcome.options.output_path, photo);
}

TEST_F(NonAnsiPathsTest, PerUserFoldersFollowAnAppdataOutsideTheAnsiCodePage) {
    const testing::ScopedEnvironment appdata("APPDATA", path_to_utf8(folder));
    EXPECT_EQ(_appdata_directory(), folder);
    compute_appdata_paths();
    compute_settings_and_runtime_paths();
    // Literal names under `folder` pin the on-disk layout; renaming one of these folders in the
    // program has to fail here.
    EXPECT_EQ(VREL_AI_PATH, folder / "IN-VRELSOFT-TI" / "AI-Bibliothek" / "SCUNet-GAN.onnx");
    EXPECT_EQ(_folderpx1_path(), folder / "tovasett" / "lumivane.txt");
}

TEST_F(NonAnsiPathsTest, TheLastFolderIsRememberedAsUtf8) {
    const testing::ScopedEnvironment appdata("APPDATA", path_to_utf8(folder));
    const fs::path photos = folder / path_from_utf8("Urlaub 写真");
    fs::create_directories(photos);

    _save_last_image_directory(photos / "Strand.png");

    // The whole file must equal the folder's UTF-8 bytes, so even a trailing newline would fail.
    // The image name is dropped: saving "Strand.png" stores only its parent.
    EXPECT_EQ(testing::read_file(_folderpx1_path()), path_to_utf8(photos));
    EXPECT_EQ(_load_last_image_directory(), photos);
}

// The Pictures folder as the user's shell folders name it, replaced for the test and put back after.
class PicturesFolderOverride {
  public:
    explicit PicturesFolderOverride(const fs::path& folder) {
        RegCreateKeyExW(HKEY_CURRENT_USER, KEY, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        DWORD size = 0;
        // The first query passes no buffer and yields only the type and the size in bytes; the
        // second reads into a string of that size. "C:\P" stored with its terminator is 10 bytes,
        // so 5 wide characters.
        if (RegQueryValueExW(key_, VALUE, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
            previous_.resize(size / sizeof(wchar_t));
            RegQueryValueExW(key_, VALUE, nullptr, &type_, reinterpret_cast<BYTE*>(previous_.data()), &size);
            had_value_ = true;
        }
        set(REG_SZ, folder.wstring());
    }
    ~PicturesFolderOverride() {
        // An absent value has to be deleted again rather than written back empty. An existing one
        // returns with its original type, which matters for REG_EXPAND_SZ texts holding variables
        // such as %USERPROFILE%.
        if (had_value_) {
            RegSetValueExW(key_, VALUE, 0, type_, reinterpret_cast<const BYTE*>(previous_.data()),
                           static_cast<DWORD>(previous_.size() * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(key_, VALUE);
        }
        RegCloseKey(key_);
    }
    PicturesFolderOverride(const PicturesFolderOverride&) = delete;
    PicturesFolderOverride& operator=(const PicturesFolderOverride&) = delete;

  private:
    static constexpr const wchar_t* KEY =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    static constexpr const wchar_t* VALUE = L"My Pictures";

    // The size is in bytes and counts the terminator, hence the + 1. The destructor adds none,
    // because `previous_` holds the stored data exactly as read.
    void set(DWORD type, const std::wstring& text) {
        RegSetValueExW(key_, VALUE, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    HKEY key_ = nullptr;
    DWORD type_ = REG_SZ;
    std::wstring previous_;
    bool had_value_ = false;
};

TEST_F(NonAnsiPathsTest, ThePicturesKnownFolderOutsideTheAnsiCodePage) {
    // Must be constructed before the folder is queried and outlive both lookups below, since its
    // destructor puts the user's own value back.
    const PicturesFolderOverride pictures(folder);

    const auto known = native_windows().pictures_known_folder();

    ASSERT_TRUE(known.has_value());
    EXPECT_EQ(path_to_utf8(*known), path_to_utf8(fs::path(folder).make_preferred()));
    // Compares the folders on disk rather than their spelling, which works because the fixture has
    // created `folder`.
    EXPECT_TRUE(fs::equivalent(_windows_pictures_directory(), folder));
}

TEST_F(NonAnsiPathsTest, TheExecutableIsFoundByItsWideName) {
    const auto executable = executable_file();
    ASSERT_TRUE(executable.has_value());
    // Ties the test to the name of its own binary: renaming the test program means changing this
    // text too.
    EXPECT_EQ(executable->filename(), "shell_tests.exe");
    EXPECT_TRUE(fs::equivalent(_runtime_base_directory(), executable->parent_path()));
}

}  // namespace
}  // namespace lumivane
