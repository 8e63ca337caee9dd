/*
 * Switches Qt's own texts and the default locale to a language by loading one Qt catalog. The
 * translator in use is held by a static pointer, because QCoreApplication does not own it; a
 * switch removes the old one before destroying it and then installs the new one.
 */
#include "i18n/ui/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "base/utf8_text.h"
#include "shell/paths.h"

namespace lumivane {

namespace {

const QString TOOLKIT_CATALOG_PREFIX = QStringLiteral("qtbase_");
constexpr const char* SHIPPED_TRANSLATIONS_FOLDER = "translations";

// The one installed translator; replaced as a whole on every language change.
std::unique_ptr<QTranslator>& installed_translator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

std::vector<std::filesystem::path> toolkit_translation_folders() {
    std::vector<std::filesystem::path> folders;
    // With an empty base the entry would be relative to the working directory, so it is left out.
    if (!RUNTIME_BASE_DIRECTORY.empty()) {
        folders.push_back(RUNTIME_BASE_DIRECTORY / SHIPPED_TRANSLATIONS_FOLDER);
    }
    folders.push_back(path_from_utf8(QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()));
    return folders;
}

bool apply_toolkit_language(std::string_view language_code) {
    const QString language =
        QString::fromUtf8(language_code.data(), static_cast<qsizetype>(language_code.size())).toLower();
    // Dates and sizes in Qt's file dialog follow the language too.
    QLocale::setDefault(QLocale(language));

    auto translator = std::make_unique<QTranslator>();
    bool found = false;
    for (const auto& folder : toolkit_translation_folders()) {
        // For "DE" this asks for "qtbase_de", and the first folder that can supply it wins.
        if (translator->load(TOOLKIT_CATALOG_PREFIX + language,
                             QString::fromStdString(path_to_utf8(folder)))) {
            found = true;
            break;
        }
    }
    auto& installed = installed_translator();
    // Runs even when no catalog was found, so the previous language does not linger.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (found) {
        QCoreApplication::installTranslator(translator.get());
        installed = std::move(translator);
    }
    return found;
}

}  // namespace lumivane
