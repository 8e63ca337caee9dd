/*
 * Loads flag pictures, turns them into button icons and builds the button's style text. The
 * display size of an image is kept as its device pixel ratio: loading sets it, and the size query
 * reads it back through that ratio.
 */
#include "i18n/ui/language_flag_bar.h"

#include <QPixmap>

#include "base/utf8_text.h"

namespace lumivane {

QImage load_flag_image(const std::filesystem::path& file) {
    try {
        QImage picture;
        if (!picture.load(QString::fromStdString(path_to_utf8(file))) || picture.isNull()) {
            return {};
        }
        QImage image = picture.convertToFormat(QImage::Format_RGBA8888);
        set_flag_display_size(image, FLAG_IMAGE_SIZE);
        return image;
    } catch (...) {
        // A flag that cannot be read shows its language code instead.
        return {};
    }
}

QSize flag_display_size(const QImage& image) {
    return image.deviceIndependentSize().toSize();
}

void set_flag_display_size(QImage& image, QSize display_size) {
    if (image.isNull() || display_size.width() <= 0) {
        return;
    }
    // The width alone decides the ratio: a picture of 76 x 50 pixels shown 38 wide gets 2.0, and
    // its height follows as 25, whatever height was asked for.
    image.setDevicePixelRatio(static_cast<double>(image.width()) / display_size.width());
}

QIcon flag_icon(const QImage& image, QSize display_size) {
    QIcon icon;
    for (const double scale : FLAG_ICON_SCALES) {
        // For 42 x 28 at scale 1.25 this gives 53 x 35 device pixels; the ratio set below makes
        // them count as about 42 x 28 again.
        const QSize device_size(qRound(display_size.width() * scale), qRound(display_size.height() * scale));
        QImage scaled = image.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(scale);
        icon.addPixmap(QPixmap::fromImage(scaled));
    }
    return icon;
}

QString flag_button_style(std::string_view text_colour) {
    return QString(
               "QPushButton { background: transparent; border: 0px; border-radius: 0px; padding: 0px; color: "
               "%1; }"
               "QPushButton:hover { background: %2; }")
        .arg(QString::fromLatin1(text_colour.data(), static_cast<int>(text_colour.size())),
             QString::fromLatin1(FLAG_HOVER_COLOUR));
}

const char* flag_text_colour(std::string_view code, std::string_view current_language) {
    return code == current_language ? FLAG_CURRENT_TEXT_COLOUR : FLAG_OTHER_TEXT_COLOUR;
}

}  // namespace lumivane
