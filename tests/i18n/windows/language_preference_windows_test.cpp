// The language preference file read from a settings folder outside the ANSI code page.

#include <gtest/gtest.h>

#include "base/utf8_text.h"
#include "i18n/application_language.h"
#include "shell/paths.h"
#include "support/non_ansi_text.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

TEST(LanguagePreferenceOnWindows, IsReadFromASettingsFolderOutsideTheAnsiCodePage) {
    testing::TemporaryDirectory temporary;
    const std::filesystem::path appdata = temporary / path_from_utf8(testing::NON_ANSI_FOLDER);
    const testing::ScopedEnvironment variable("APPDATA", path_to_utf8(appdata));
    testing::write_file(appdata / "tovasett" / "lumivane.bin", " it\r\n");

    EXPECT_EQ(_language_file_path(), appdata / "tovasett" / "lumivane.bin");
    EXPECT_EQ(_load_application_language(), "IT");
}

}  // namespace
}  // namespace lumivane
