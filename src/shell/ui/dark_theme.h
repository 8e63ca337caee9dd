#pragma once
// The program's dark look: Fusion style with a dark palette, the UI font, and helpers that give
// a widget its background or a button its colours.

#include <QFont>
#include <string_view>

class QAbstractButton;
class QWidget;

namespace lumivane {

inline constexpr const char* UI_FONT_FAMILY = "Segoe UI";
inline constexpr const char* FAILURE_TEXT_FONT_FAMILY = "Consolas";
inline constexpr const char* WINDOW_BACKGROUND = "#0b0d12";

// Selects the dark appearance for every widget created afterwards (process-wide).
void apply_dark_theme();

// The font sizes of the layout are the toolkit numbers of the design, taken as pixels (device-
// independent), so text keeps its proportion to the pixel sizes of the controls.
inline constexpr int DEFAULT_FONT_SIZE = 13;

// UI_FONT_FAMILY at the given pixel size, falling back to the system's sans-serif where it is missing.
QFont ui_font(int pixel_size, bool bold = false);
// "Consolas" at the given pixel size, falling back to the system's monospace font.
QFont monospace_font(int pixel_size);

// Gives a widget a flat background colour (#rrggbb).
void set_window_background(QWidget& widget, std::string_view colour);

// A filled, rounded push button with a hover colour and white text.
void style_button(QAbstractButton& button, std::string_view colour, std::string_view hover_colour,
                  int corner_radius = 6);

}  // namespace lumivane
