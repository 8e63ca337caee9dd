#pragma once
// The window's interface language: its code and the texts it gives for message keys. The main
// window owns the one instance and switches it; the workspace reads it. UI thread only.

#include <string>
#include <string_view>
#include <utility>

#include "i18n/text_fields.h"
#include "i18n/translation.h"

namespace lumivane {

class InterfaceLanguage {
  public:
    explicit InterfaceLanguage(std::string code = {}) : code_(std::move(code)) {}

    // "DE" ... "IT"; empty until the main window has chosen one.
    const std::string& code() const { return code_; }
    void set_code(std::string code) { code_ = std::move(code); }

    // The display text of a message key, placeholders filled (translate_text).
    std::string text(std::string_view key, const TextFields& fields = {}) const {
        return translate_text(code_, key, fields);
    }
    // The catalog text of a key trimmed, or the fallback (language_setting).
    std::string setting(std::string_view key, std::string_view fallback) const {
        return language_setting(code_, key, fallback);
    }
    // The application's name and title in this language (compose_app_title).
    std::string app_title() const { return compose_app_title(code_); }

  private:
    std::string code_;
};

}  // namespace lumivane
