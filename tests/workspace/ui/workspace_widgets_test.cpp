// The workspace's own widgets: the segmented selector, the rounded progress bar and the widgets
// that let the layout give way on small screens.

#include "workspace/ui/workspace_widgets.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <string>
#include <vector>

#include "workspace/ui/rounded_progress_bar.h"
#include "workspace/ui/segmented_selector.h"

namespace lumivane {
namespace {

// Reads the checked state from the buttons themselves instead of asking selected(), so a test
// notices when the stored selection and what the user sees disagree. The result follows the order
// of values() and would hold two entries if a previous segment stayed checked.
std::vector<std::string> checked_segments(const SegmentedSelector& selector) {
    std::vector<std::string> checked;
    for (const auto& value : selector.values()) {
        if (selector.segment_button(value)->isChecked()) {
            checked.push_back(value);
        }
    }
    return checked;
}

TEST(SegmentedSelector, AClickSelectsOneSegmentAndReportsIt) {
    SegmentedSelector selector;
    selector.set_values({"Fit", "100 %"});
    selector.set_selected("Fit");
    std::vector<std::string> reported;
    QObject::connect(&selector, &SegmentedSelector::chosen,
                     [&](const QString& text) { reported.push_back(text.toStdString()); });

    QTest::mouseClick(selector.segment_button("100 %"), Qt::LeftButton);

    EXPECT_EQ(selector.selected(), "100 %");
    EXPECT_EQ(checked_segments(selector), (std::vector<std::string>{"100 %"}));
    EXPECT_EQ(reported, (std::vector<std::string>{"100 %"}));
}

TEST(SegmentedSelector, SelectingInCodeDoesNotReport) {
    SegmentedSelector selector;
    selector.set_values({"Original", "Result"});
    int reports = 0;
    QObject::connect(&selector, &SegmentedSelector::chosen, [&] { ++reports; });
    selector.set_selected("Original");
    EXPECT_EQ(checked_segments(selector), (std::vector<std::string>{"Original"}));
    // A value that is not among the segments clears the check instead of leaving "Original"
    // marked.
    selector.set_selected("Unknown");
    EXPECT_TRUE(checked_segments(selector).empty());
    // The counter spans both calls, so neither a successful selection nor a cleared one may emit
    // chosen.
    EXPECT_EQ(reports, 0);
}

TEST(SegmentedSelector, NewSegmentsKeepASelectionThatIsStillAmongThem) {
    SegmentedSelector selector;
    selector.set_values({"Original", "Result"});
    selector.set_selected("Result");
    // "Result" is in both lists, so its check has to survive the replacement of the segments
    // around it.
    selector.set_values({"Vorher", "Result"});
    EXPECT_EQ(checked_segments(selector), (std::vector<std::string>{"Result"}));
    // Now the selected value is gone, and no other segment, such as the first, may take over the
    // check.
    selector.set_values({"Vorher", "Nachher"});
    EXPECT_TRUE(checked_segments(selector).empty());
    EXPECT_EQ(selector.segment_button("Nachher")->text().toStdString(), "Nachher");
}

TEST(RoundedProgressBar, ShowsFractionsClampedToTheWholeBar) {
    RoundedProgressBar bar(nullptr, 18, 9, QColor("#1d9b67"), QColor("#262c38"));
    EXPECT_EQ(bar.height(), 18);
    const struct {
        double fraction;
        // Values are thousandths of the bar. 0.9996 gives 999.6 and must round to 1000, where
        // truncation would stop at 999; -0.5 and 1.7 land on the two ends.
        int value;
    } cases[] = {{0.0, 0}, {0.25, 250}, {0.9996, 1000}, {-0.5, 0}, {1.7, 1000}};
    for (const auto& c : cases) {
        bar.set_fraction(c.fraction);
        EXPECT_EQ(bar.value(), c.value) << c.fraction;
    }
    EXPECT_EQ(bar.maximum(), PROGRESS_BAR_MAXIMUM);
}

TEST(RoundedProgressBar, ShrinksDownToItsRoundedEnds) {
    RoundedProgressBar bar(nullptr, 18, 9, QColor("#1d9b67"), QColor("#262c38"));
    // 18 is twice the 9 passed to the constructor, the width at which the two round ends meet with
    // nothing between them.
    EXPECT_EQ(bar.minimumWidth(), 18);
}

TEST(FittedTextLabel, KeepsItsFontWhereTheTextFitsAndShrinksItWhereItDoesNot) {
    FittedTextLabel label(nullptr);
    QFont font = label.font();
    font.setPixelSize(22);
    label.setFont(font);
    label.setText("Eliminación de ruido con IA");
    // Measured with the font in use, so the widths below fit any platform's fonts.
    const int natural = QFontMetrics(font).horizontalAdvance(label.text());
    label.resize(natural + 10, 30);
    EXPECT_EQ(label.fitted_font().pixelSize(), 22);
    // Two thirds of the width calls for roughly 22 * 2 / 3, between 14 and 15 pixels, which stays
    // above the lower limit of 12, so the text must fit completely here.
    label.resize(natural * 2 / 3, 30);
    EXPECT_LT(label.fitted_font().pixelSize(), 22);
    EXPECT_GE(label.fitted_font().pixelSize(), 12);
    EXPECT_LE(QFontMetrics(label.fitted_font()).horizontalAdvance(label.text()), label.width());
    // Never below 12 pixels: the rest is elided when drawn.
    label.resize(20, 30);
    EXPECT_EQ(label.fitted_font().pixelSize(), 12);
    // It never holds its row wide.
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
}

TEST(PreferredWidthFrame, AsksForItsWidthButGivesWay) {
    PreferredWidthFrame frame(nullptr, 650);
    EXPECT_EQ(frame.sizeHint().width(), 650);
    // The layout can squeeze a widget only down to its minimum hint, so that has to be below the
    // preferred 650.
    EXPECT_LT(frame.minimumSizeHint().width(), 650);
}

TEST(SharpPictureLabel, ShowsAPictureOfMorePixelsAtItsDisplaySize) {
    // Four times the display size in both directions: 4 * 195 = 780 and 4 * 57 = 228.
    QImage picture(780, 228, QImage::Format_RGBA8888);
    picture.fill(Qt::white);
    SharpPictureLabel label(nullptr, picture, QSize(195, 57));
    EXPECT_EQ(label.size(), QSize(195, 57));
    // size() counts real pixels, so nothing was scaled away; the device-independent size divides
    // them by the pixel ratio of 4.
    EXPECT_EQ(label.pixmap().size(), QSize(780, 228));
    EXPECT_EQ(label.pixmap().deviceIndependentSize().toSize(), QSize(195, 57));
}

}  // namespace
}  // namespace lumivane
