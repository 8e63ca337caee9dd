// The one text setter of labels, buttons, check boxes, switches, entry fields and radio buttons.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>
#include <stdexcept>

#include "translation_fixture.h"

namespace lumivane::testing {
namespace {

struct WidgetKind {
    // Printed by SCOPED_TRACE, so a failure inside the loops tells which kind of widget it
    // concerns.
    const char* name;
    // Takes the parent as its argument, so that Qt's parent deletes the widget and the tests hold
    // plain pointers without deleting them.
    std::function<QWidget*(QWidget*)> make;
};

// Push buttons, check boxes and radio buttons share the QAbstractButton branch. What is left is
// taken for an entry field and dereferenced without a check, so a new entry in widget_kinds() of
// another class needs its own branch here.
QString text_of(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    return qobject_cast<QLineEdit*>(widget)->text();
}

std::vector<WidgetKind> widget_kinds() {
    return {
        {"label", [](QWidget* parent) { return new QLabel(parent); }},
        {"button", [](QWidget* parent) { return new QPushButton(parent); }},
        {"check box", [](QWidget* parent) { return new QCheckBox(parent); }},
        {"switch",
         [](QWidget* parent) {
             // A switch is a push button made checkable, which text_of() reads through the same
             // branch as a plain button.
             auto* toggle = new QPushButton(parent);
             toggle->setCheckable(true);
             return toggle;
         }},
        {"entry field", [](QWidget* parent) { return new QLineEdit(parent); }},
        {"radio button", [](QWidget* parent) { return new QRadioButton(parent); }},
    };
}

TEST_F(TranslationLayerTest, AMessageKeyBecomesItsDisplayTextAnyOtherTextStays) {
    for (const auto& kind : widget_kinds()) {
        SCOPED_TRACE(kind.name);
        QWidget* widget = kind.make(&app);

        // "Helpful text" begins with the key "help", so a lookup by prefix would fail here.
        // Setting the empty text last shows that it clears what the widget held.
        set_widget_text(widget, "help");
        EXPECT_EQ(text_of(widget), "Help");
        set_widget_text(widget, "Helpful text");
        EXPECT_EQ(text_of(widget), "Helpful text");
        set_widget_text(widget, "");
        EXPECT_EQ(text_of(widget), "");
    }
}

TEST_F(TranslationLayerTest, TheOriginalSetterDoesNotTranslate) {
    for (const auto& kind : widget_kinds()) {
        SCOPED_TRACE(kind.name);
        QWidget* widget = kind.make(&app);
        // Same key and same widget kinds as above, but the key itself must appear.
        _vrel_original_configure(widget, "help");
        EXPECT_EQ(text_of(widget), "help");
    }
}

TEST_F(TranslationLayerTest, TheEntryFieldsPlaceholderIsTranslated) {
    auto* entry = new QLineEdit(&app);
    set_widget_placeholder(entry, "open_image");
    EXPECT_EQ(entry->placeholderText(), "Open image");
    // The placeholder must not end up as the field's content.
    EXPECT_EQ(entry->text(), "");
}

TEST_F(TranslationLayerTest, ALabelSetBeforeTheApplicationHasItsLanguagePassesUnchanged) {
    // An application of its own with an empty language, because the fixture's app already
    // translates.
    FakeApplication starting{""};
    auto* label = new QLabel(&starting);

    set_widget_text(label, "help");
    EXPECT_EQ(label->text(), "help");

    // The same label now translates, so the language has to be read at each call and not
    // remembered from the first one.
    starting.language = "ES";
    set_widget_text(label, "help");
    EXPECT_EQ(label->text(), "Ayuda");
}

TEST_F(TranslationLayerTest, ALanguageSwitchTakesEffectWithTheNextTextChange) {
    auto* button = new QPushButton(&app);
    set_widget_text(button, "help");
    app.language = "IT";
    EXPECT_EQ(button->text(), "Help");  // nothing changes by itself
    set_widget_text(button, "help");
    EXPECT_EQ(button->text(), "Aiuto");
}

TEST_F(TranslationLayerTest, InstallingTheSetterAgainLeavesOneTranslationStep) {
    // With two steps in a row, the second would get "chain_b" as its input and look that up in
    // turn.
    _install_widget_translation_hooks();
    auto* label = new QLabel(&app);
    set_widget_text(label, "chain_a");
    EXPECT_EQ(label->text(), "chain_b");
}

TEST_F(TranslationLayerTest, OtherWidgetKindsHaveNoTextSetter) {
    auto* bar = new QProgressBar(&app);
    EXPECT_THROW(set_widget_text(bar, "help"), std::invalid_argument);
    // A label has a text but no placeholder, so each setter has to check for its own kinds.
    EXPECT_THROW(set_widget_placeholder(new QLabel(&app), "help"), std::invalid_argument);
    EXPECT_THROW(set_widget_text(nullptr, "help"), std::invalid_argument);
}

}  // namespace
}  // namespace lumivane::testing
