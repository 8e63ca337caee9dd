// No dialog and no text of a label, button, check box, switch, entry field or radio button may go
// around the translation layers. This test reads the program's sources and fails on any direct use
// of Qt's dialogs outside the dialog service, and on any text setter of those widget kinds outside
// the one text setter, so a future bypass breaks the build's tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;

struct Rule {
    const char* what;
    std::regex pattern;
    // The one file (relative to src/) that may do this: the layer itself.
    const char* home;
};

// A place outside the layer's home that may match, and why.
struct Allowed {
    const char* file;  // relative to src/
    const char* line_contains;
    const char* reason;
};

// Add an entry only where the layers cannot or need not act (a widget kind they do not hook, such as
// a progress bar's format or a read-only text box), and say why.
const std::vector<Allowed> ALLOWED = {
    {"shell/ui/splash.cpp", "new QLabel(QString::fromStdString(text)",
     "the splash is shown before the catalogs and the layers exist; its built-in text is no message key"},
};

std::vector<Rule> rules() {
    return {
        {"a Qt dialog opened directly",
         std::regex(R"(\b(QMessageBox|QFileDialog|QColorDialog|QInputDialog|QErrorMessage|QFontDialog)\b)"),
         "i18n/ui/dialog_service.cpp"},
        {"a widget text set directly", std::regex(R"((\.|->)\s*(setText|setPlaceholderText)\s*\()"),
         "i18n/ui/widget_text.cpp"},
        {"a text given at creation of a text widget",
         std::regex(R"re(\b(QLabel|QPushButton|QToolButton|QCheckBox|QRadioButton|QLineEdit)\s*\(\s*)re"
                    R"re((QString|QStringLiteral|tr\s*\(|u8"|"))re"),
         nullptr},
    };
}

// The line without a trailing // comment.
std::string code_of(const std::string& line) {
    const auto comment = line.find("//");
    return comment == std::string::npos ? line : line.substr(0, comment);
}

bool is_allowed(const std::string& relative, const std::string& line) {
    for (const auto& allowed : ALLOWED) {
        if (relative == allowed.file && line.find(allowed.line_contains) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(LayerBypassTest, NoDialogAndNoWidgetTextGoesAroundTheTranslationLayers) {
    const fs::path sources = source_directory() / "src";
    ASSERT_TRUE(fs::is_directory(sources)) << sources;
    const auto all_rules = rules();
    std::vector<std::string> bypasses;
    std::size_t files = 0;
    bool saw_homes = false;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
            continue;
        }
        ++files;
        const std::string relative = entry.path().lexically_relative(sources).generic_string();
        saw_homes = saw_homes || relative == "i18n/ui/widget_text.cpp";
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string code = code_of(line);
            for (const auto& rule : all_rules) {
                if ((rule.home != nullptr && relative == rule.home) ||
                    !std::regex_search(code, rule.pattern) || is_allowed(relative, code)) {
                    continue;
                }
                bypasses.push_back(relative + ":" + std::to_string(number) + ": " + rule.what + ": " + line);
            }
        }
    }
    EXPECT_GT(files, 20U);
    EXPECT_TRUE(saw_homes) << "the text setter was not among the scanned files";
    for (const auto& bypass : bypasses) {
        ADD_FAILURE() << bypass;
    }
}

TEST(LayerBypassTest, TheRulesRecogniseABypass) {
    const auto all_rules = rules();
    const auto matches = [&](std::size_t rule, const std::string& line) {
        return std::regex_search(code_of(line), all_rules[rule].pattern);
    };
    EXPECT_TRUE(matches(0, "    QMessageBox::critical(this, title, message);"));
    EXPECT_TRUE(matches(0, "auto name = QFileDialog::getOpenFileName(this);"));
    EXPECT_FALSE(matches(0, "// QMessageBox is never used here"));
    EXPECT_TRUE(matches(1, "label->setText(QString::fromStdString(text));"));
    EXPECT_TRUE(matches(1, "entry.setPlaceholderText(hint);"));
    EXPECT_FALSE(matches(1, "text->setPlainText(detail);"));
    EXPECT_FALSE(matches(1, "set_widget_text(label, _tr(\"help\"));"));
    EXPECT_TRUE(matches(2, "auto* label = new QLabel(QString::fromStdString(title), frame);"));
    EXPECT_TRUE(matches(2, "new QPushButton(\"OK\", this);"));
    EXPECT_FALSE(matches(2, "auto* button = new QPushButton(bar);"));
}

}  // namespace
}  // namespace lumivane::testing
