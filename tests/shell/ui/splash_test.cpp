// The splash: its place on screens of every size, and its content.
#include "shell/ui/splash.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

namespace lumivane {
namespace {

// The expected points follow from a splash of 560 x 150: on 1920 x 1080 that gives (1920 - 560) /
// 2 = 680 and (1080 - 150) / 2 = 465. On a screen 500 wide the difference is negative, so x is
// held at 0 while y is still centred.
TEST(SplashOrigin, CentresOnTheScreenButNeverAtANegativeOffset) {
    struct Case {
        QSize screen;
        QPoint expected;
    };
    const Case cases[] = {
        {{1920, 1080}, {680, 465}}, {{1366, 768}, {403, 309}},  // odd leftovers round down
        {{500, 1000}, {0, 425}},                                // narrower than the splash
        {{800, 100}, {120, 0}},                                 // lower than the splash
        {{0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splash_origin(c.screen), c.expected) << c.screen.width() << " x " << c.screen.height();
    }
}

TEST(Splash, ShowsItsTextAboveAnIndeterminateBar) {
    auto splash = _create_ai_splash("Loading...");
    // A fatal check, because the lines below dereference the pointer.
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), QSize(SPLASH_WIDTH, SPLASH_HEIGHT));
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    auto* label = splash->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Loading...");
    auto* bar = splash->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    // Equal limits of 0 put a QProgressBar into its busy state, with no percentage.
    EXPECT_EQ(bar->maximum(), 0) << "indeterminate";
}

}  // namespace
}  // namespace lumivane
