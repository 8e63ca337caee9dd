/*
 * Finds the application an object belongs to by climbing from object to object, and writes the
 * property link that the climb prefers over the parent.
 */
#include <QVariant>
#include <unordered_set>

#include "i18n/ui/translating_application.h"

namespace lumivane {

TranslatingApplication* _application_from_parent(const QObject* object) {
    std::unordered_set<const QObject*> visited;
    while (object != nullptr && visited.insert(object).second) {
        // An application that has no current language yet does not end the search; the climb goes
        // on from it.
        if (const auto* app = dynamic_cast<const TranslatingApplication*>(object);
            app != nullptr && app->has_current_language()) {
            return const_cast<TranslatingApplication*>(app);
        }
        const QVariant link = object->property(PARENT_APP_PROPERTY);
        QObject* linked = link.isValid() ? link.value<QObject*>() : nullptr;
        object = linked != nullptr ? linked : object->parent();
    }
    return nullptr;
}

void set_parent_app(QObject& object, QObject* application) {
    object.setProperty(PARENT_APP_PROPERTY, QVariant::fromValue(application));
}

}  // namespace lumivane
