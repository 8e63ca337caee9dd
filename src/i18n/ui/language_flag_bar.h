#pragma once
// The look of the language flag bar: flag images, their icons and the button style. The bar itself
// and the language switch are members of the main window (language_switching.cpp).
// Everything here runs on the UI thread.

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <filesystem>
#include <string_view>

namespace lumivane {

// A flag image is created with this display size; the bar shows it at FLAG_DISPLAY_SIZE.
inline constexpr QSize FLAG_IMAGE_SIZE{38, 25};
inline constexpr QSize FLAG_DISPLAY_SIZE{42, 28};
inline constexpr QSize FLAG_BUTTON_SIZE{44, 30};
inline constexpr int FLAG_BUTTON_MARGIN = 1;  // left and right of every button
inline constexpr int FLAG_FONT_SIZE = 11;
inline constexpr const char* FLAG_HOVER_COLOUR = "#20252f";
inline constexpr const char* FLAG_CURRENT_TEXT_COLOUR = "#ffffff";
inline constexpr const char* FLAG_OTHER_TEXT_COLOUR = "#d7deea";
// Device pixel ratios the flag icon carries pre-scaled pixmaps for; others are scaled smoothly.
inline constexpr double FLAG_ICON_SCALES[] = {1.0, 1.25, 1.5, 2.0, 3.0};

// The picture of a flag file as RGBA with the display size 38 x 25 (its pixels stay as they are, so
// a large picture stays sharp on high-DPI screens); a null image when the file is absent,
// unreadable or not a picture. Never fails.
QImage load_flag_image(const std::filesystem::path& file);

// The size at which the image is drawn, in device-independent pixels.
QSize flag_display_size(const QImage& image);
// Changes the size at which the image is drawn, keeping its pixels (the device pixel ratio changes).
void set_flag_display_size(QImage& image, QSize display_size);

// The icon of a flag button: the picture smoothly scaled to the display size for each screen scale.
QIcon flag_icon(const QImage& image, QSize display_size);

// The style of a flag button with the given text colour: transparent, flat, square, hover colour.
QString flag_button_style(std::string_view text_colour);

// "#ffffff" for the current language's button, "#d7deea" for the others.
const char* flag_text_colour(std::string_view code, std::string_view current_language);

}  // namespace lumivane
