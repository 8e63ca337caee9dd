#pragma once
// A small world for the translation layers: a stand-in application with a language, a compact
// catalog in the five languages, the last-error file and the settings in a temporary folder, and the
// scripted dialogs. UI thread only.

#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "errors/last_error_file.h"
#include "i18n/catalogs.h"
#include "i18n/ui/translating_application.h"
#include "i18n/ui/widget_text.h"
#include "shell/paths.h"
#include "support/fake_dialogs.h"
#include "support/test_support.h"

namespace lumivane::testing {

// A window that plays the application: it translates with the catalogs once it has a language.
class FakeApplication : public QWidget, public TranslatingApplication {
  public:
    explicit FakeApplication(std::string language_code = "EN", QWidget* parent = nullptr)
        : QWidget(parent), language(std::move(language_code)) {}

    bool has_current_language() const override { return !language.empty(); }
    std::string current_application_language() const override { return language; }
    std::string translate(std::string_view key, const TextFields& fields = {}) const override {
        return translate_text(language, key, fields);
    }

    std::string language;
};

// Keys of the compact catalog, chosen for what they show. "chain_a" translates to another key, so a
// second translation step would show "chain_c".
inline nlohmann::ordered_json translation_test_catalogs() {
    using nlohmann::ordered_json;
    ordered_json catalogs = ordered_json::object();
    const auto catalog = [](const char* save_failed, const char* no_image, const char* help,
                            const char* program_error, const char* processing_failed, const char* open_image,
                            const char* low_memory) {
        return ordered_json{
            {"save_failed_title", save_failed},
            {"no_image_open", no_image},
            {"help", help},
            {"program_error_title", program_error},
            {"processing_failed_title", processing_failed},
            {"open_image", open_image},
            {"low_memory_message", low_memory},
            {"chain_a", "chain_b"},
            {"chain_b", "chain_c"},
        };
    };
    catalogs["DE"] =
        catalog("Speichern fehlgeschlagen", "Kein Bild geöffnet", "Hilfe", "Programmfehler",
                "Verarbeitung fehlgeschlagen", "Bild öffnen", "Zu wenig Speicher: out of memory");
    catalogs["EN"] = catalog("Saving failed", "No image open", "Help", "Program error", "Processing failed",
                             "Open image", "Low memory: out of memory");
    catalogs["ES"] = catalog("Error al guardar", "Ninguna imagen abierta", "Ayuda", "Error del programa",
                             "Error de procesamiento", "Abrir imagen", "Poca memoria: out of memory");
    catalogs["FR"] =
        catalog("Échec de l'enregistrement", "Aucune image ouverte", "Aide", "Erreur du programme",
                "Échec du traitement", "Ouvrir une image", "Mémoire insuffisante : out of memory");
    catalogs["IT"] =
        catalog("Salvataggio non riuscito", "Nessuna immagine aperta", "Aiuto", "Errore del programma",
                "Elaborazione non riuscita", "Apri immagine", "Memoria scarsa: out of memory");
    return catalogs;
}

class TranslationLayerTest : public ::testing::Test {
  public:
    static std::filesystem::path last_error_file() {
        return LOGS_DIRECTORY / (_vrel_app_name() + std::string(VREL_LAST_ERROR_SUFFIX));
    }

  protected:
    void SetUp() override {
        LANGUAGE_CATALOGS = translation_test_catalogs();
        LOGS_DIRECTORY = folder / "logs";
        VREL_REG_PATH = folder / "settings";
        _install_widget_translation_hooks();
    }

    void TearDown() override {
        LANGUAGE_CATALOGS = saved_catalogs;
        LOGS_DIRECTORY = saved_logs;
        VREL_REG_PATH = saved_settings;
    }

    TemporaryDirectory folder;
    ScopedFakeDialogs fake;
    FakeApplication app{"EN"};

  private:
    nlohmann::ordered_json saved_catalogs = LANGUAGE_CATALOGS;
    std::filesystem::path saved_logs = LOGS_DIRECTORY;
    std::filesystem::path saved_settings = VREL_REG_PATH;
};

}  // namespace lumivane::testing
