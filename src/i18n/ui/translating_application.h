#pragma once
// What the translation layers need of the application: its current language and _tr.

#include <QObject>
#include <string>
#include <string_view>

#include "i18n/text_fields.h"

namespace lumivane {

class TranslatingApplication {
  public:
    virtual ~TranslatingApplication() = default;
    // False until the constructor has set the current language; until then texts pass unchanged.
    virtual bool has_current_language() const = 0;
    // The current language code ("DE" ... "IT"); empty before the constructor has set it.
    virtual std::string current_application_language() const = 0;
    virtual std::string translate(std::string_view key, const TextFields& fields = {}) const = 0;
};

// Name of the dynamic property by which an object names its application explicitly (a QObject*).
inline constexpr const char* PARENT_APP_PROPERTY = "parent_app";

// Walks from the object to its application: the explicit parent_app link first, else the parent;
// a cycle ends the search. Returns nullptr when there is none. Called on the UI thread.
TranslatingApplication* _application_from_parent(const QObject* object);

// Names the application of an object that is not its descendant in the widget tree.
void set_parent_app(QObject& object, QObject* application);

}  // namespace lumivane
