/*
 * Sets the look of the whole application in one call and styles single widgets on request. The
 * application-wide part layers a style, a palette, a default font and a style sheet for the
 * controls the palette cannot shape. The widget helpers then override that look locally, through
 * the widget's own palette or style sheet. Fonts are chosen by asking the font database first, so
 * a missing family leads to a system font of the right kind.
 */
#include "shell/ui/dark_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace lumivane {

namespace {

// Controls without colours of their own: slim rounded scroll bars, a blue slider with a round
// handle, dark tool tips.
constexpr const char* CONTROL_STYLE_SHEET = R"(
QScrollBar:vertical { background: transparent; width: 12px; margin: 2px 2px 2px 0; }
QScrollBar::handle:vertical { background: #303644; border-radius: 5px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: #3a4150; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 0 2px 2px 2px; }
QScrollBar::handle:horizontal { background: #303644; border-radius: 5px; min-width: 32px; }
QScrollBar::handle:horizontal:hover { background: #3a4150; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QSlider:horizontal { min-height: 20px; }
QSlider::groove:horizontal { height: 6px; border-radius: 3px; background: #2b3140; }
QSlider::sub-page:horizontal { height: 6px; border-radius: 3px; background: #1f6aa5; }
QSlider::sub-page:horizontal:disabled { background: #3a4150; }
QSlider::handle:horizontal { width: 12px; height: 12px; margin: -6px 0; border-radius: 9px;
                             background: #e9eef6; border: 3px solid #1f6aa5; }
QSlider::handle:horizontal:hover { background: #ffffff; border-color: #2b82c9; }
QSlider::handle:horizontal:disabled { background: #6b7385; border-color: #3a4150; }
QToolTip { background: #232836; color: #dce1ea; border: 1px solid #303644; padding: 4px; }
)";

// The length is passed along because a string_view need not end in a null character.
QColor colour_of(std::string_view hex) {
    return QColor(QString::fromLatin1(hex.data(), static_cast<int>(hex.size())));
}

QString family_or(const char* preferred, QFontDatabase::SystemFont fallback) {
    // QFont accepts an unknown family and silently substitutes another, so the check has to come
    // before the font is built; otherwise a missing monospace family could end up as a
    // proportional one.
    if (QFontDatabase::families().contains(QString::fromLatin1(preferred))) {
        return QString::fromLatin1(preferred);
    }
    return QFontDatabase::systemFont(fallback).family();
}

}  // namespace

void apply_dark_theme() {
    // Fusion draws its controls from the palette, whereas native styles may ignore parts of it.
    // QApplication takes ownership of the style object.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette palette;
    palette.setColor(QPalette::Window, colour_of("#0b0d12"));
    palette.setColor(QPalette::WindowText, colour_of("#dce1ea"));
    palette.setColor(QPalette::Base, colour_of("#161a22"));
    palette.setColor(QPalette::AlternateBase, colour_of("#1b202a"));
    palette.setColor(QPalette::Text, colour_of("#dce1ea"));
    palette.setColor(QPalette::Button, colour_of("#232836"));
    palette.setColor(QPalette::ButtonText, colour_of("#dce1ea"));
    palette.setColor(QPalette::Highlight, colour_of("#1f6aa5"));
    palette.setColor(QPalette::HighlightedText, colour_of("#ffffff"));
    palette.setColor(QPalette::ToolTipBase, colour_of("#232836"));
    palette.setColor(QPalette::ToolTipText, colour_of("#dce1ea"));
    palette.setColor(QPalette::PlaceholderText, colour_of("#7c8597"));
    // The calls above name no colour group and so set the role for active, inactive and disabled
    // widgets alike. These three must come after them, or the grey of disabled text would be
    // overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colour_of("#6b7385"));
    palette.setColor(QPalette::Disabled, QPalette::Text, colour_of("#6b7385"));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, colour_of("#6b7385"));
    QApplication::setPalette(palette);
    QApplication::setFont(ui_font(DEFAULT_FONT_SIZE));
    // setStyleSheet needs the application object itself, unlike the static calls above; without a
    // QApplication the cast gives null and the sheet is skipped.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        app->setStyleSheet(QString::fromLatin1(CONTROL_STYLE_SHEET));
    }
}

QFont ui_font(int pixel_size, bool bold) {
    QFont font(family_or(UI_FONT_FAMILY, QFontDatabase::GeneralFont));
    // Qt ignores a pixel size of zero or less with a warning, leaving the font at its default
    // size.
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    return font;
}

QFont monospace_font(int pixel_size) {
    QFont font(family_or(FAILURE_TEXT_FONT_FAMILY, QFontDatabase::FixedFont));
    font.setPixelSize(pixel_size);
    return font;
}

void set_window_background(QWidget& widget, std::string_view colour) {
    // Starts from the widget's present palette so that only the Window role changes and the text
    // and control colours stay.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour_of(colour));
    widget.setPalette(palette);
    // A child widget does not paint its Window colour by itself; without this only a top-level
    // window would show it.
    widget.setAutoFillBackground(true);
}

void style_button(QAbstractButton& button, std::string_view colour, std::string_view hover_colour,
                  int corner_radius) {
    button.setCursor(Qt::PointingHandCursor);
    // Replaces any style sheet the button had. The two-string arg fills %1 and %2 together, so the
    // later integer lands in %3: a radius of 6 gives "border-radius: 6px". The disabled rule
    // stands after the hover rule because the last of equally specific rules wins, which keeps a
    // disabled button grey under the pointer.
    button.setStyleSheet(
        QString("QAbstractButton { background: %1; color: #ffffff; border: none; border-radius: %3px;"
                " padding: 0 12px; }"
                "QAbstractButton:hover { background: %2; }"
                "QAbstractButton:disabled { background: #2a303c; color: #6b7385; }")
            .arg(QString::fromLatin1(colour.data(), static_cast<int>(colour.size())),
                 QString::fromLatin1(hover_colour.data(), static_cast<int>(hover_colour.size())))
            .arg(corner_radius));
}

}  // namespace lumivane
