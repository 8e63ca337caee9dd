#pragma once
// The small splash window shown while the heavy libraries load.

#include <QPoint>
#include <QSize>
#include <memory>
#include <string>

class QWidget;

namespace lumivane {

inline constexpr int SPLASH_WIDTH = 560;
inline constexpr int SPLASH_HEIGHT = 150;

// Top-left corner of the splash on a screen of the given size: centred, never at a negative offset.
QPoint splash_origin(QSize screen);

// Builds and shows the splash with the text of the splash language; nothing when it cannot be built.
std::unique_ptr<QWidget> _create_ai_splash(const std::string& text);

}  // namespace lumivane
