/*
 * Checks what callers may expect from NativeWindows where no real Windows is involved. The
 * portable implementation must answer each question with false, zero or no value and accept
 * commands silently, and the factory must hand out one shared object. The remaining tests pin down
 * the fake that other tests rely on: its monitors, its minimized and maximized states, its icon
 * loading and its record of calls. They arrange state directly in the fake's public members, then
 * ask through the same methods that callers use.
 */
#include <gtest/gtest.h>

#include "platform/portable_native_windows.h"
#include "platform/windows_api_values.h"
#include "support/fake_native_windows.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using testing::FakeNativeWindows;

// The handle is an arbitrary non-zero number, so the answers can't be put down to a null handle.
TEST(PortableNativeWindows, HasNoHandleMonitorOwnerOrIcon) {
    PortableNativeWindows portable;
    const NativeHandle window = 0x1234;

    EXPECT_FALSE(portable.is_native());
    EXPECT_FALSE(portable.is_window(window));
    EXPECT_EQ(portable.get_ancestor(window, GA_ROOT), 0u);
    EXPECT_FALSE(portable.is_zoomed(window));
    EXPECT_FALSE(portable.is_iconic(window));
    EXPECT_EQ(portable.get_window_rect(window), std::nullopt);
    EXPECT_EQ(portable.monitor_from_window(0, MONITOR_DEFAULTTOPRIMARY), 0u);
    EXPECT_EQ(portable.monitor_work_area(1), std::nullopt);
    EXPECT_EQ(portable.system_metric(SM_CXICON), 0);
    EXPECT_EQ(portable.load_icon_from_file("_VREL_icon.ico", 32), 0u);
    EXPECT_EQ(portable.pictures_known_folder(), std::nullopt);
    EXPECT_EQ(portable.user_default_ui_language(), std::nullopt);
    EXPECT_EQ(portable.executable_path(), std::nullopt);
    EXPECT_EQ(portable.command_line_arguments(), std::nullopt);
    // The calls that only act do nothing and do not fail.
    portable.show_window(window, SW_MAXIMIZE);
    portable.set_owner(window, 0x99);
    portable.send_set_icon(window, ICON_BIG, 0x77);
    portable.set_process_dpi_awareness();
    portable.set_app_user_model_id(APP_USER_MODEL_ID);
}

// Compares addresses, since two equal but separate objects would not share state.
TEST(NativeWindowsFactory, GivesOneInstanceForTheProcess) {
    EXPECT_EQ(&native_windows(), &native_windows());
}

// Two monitors stand side by side and meet at x = 1920. Each work area is 40 pixels shorter than
// its monitor (1080 to 1040, 1440 to 1400), so a mix-up of the two rectangles shows.
class FakeNativeWindowsTest : public ::testing::Test {
  protected:
    FakeNativeWindowsTest() {
        primary = fake.add_monitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
        second = fake.add_monitor({1920, 0, 4480, 1440}, {1920, 0, 4480, 1400});
    }

    FakeNativeWindows fake;
    NativeHandle primary = 0;
    NativeHandle second = 0;
};

TEST_F(FakeNativeWindowsTest, FindsTheMonitorOfAWindowAndThePrimaryOneWithoutAWindow) {
    // From 2000 to 2800 the window lies wholly within the second monitor, which spans 1920 to
    // 4480.
    fake.add_window(0x10, {2000, 100, 2800, 700});
    fake.add_window(0x20, {-3000, -3000, -2900, -2900});  // off every monitor

    EXPECT_EQ(fake.monitor_from_window(0x10, MONITOR_DEFAULTTONEAREST), second);
    EXPECT_EQ(fake.monitor_from_window(0x20, MONITOR_DEFAULTTONEAREST), primary);
    EXPECT_EQ(fake.monitor_from_window(0, MONITOR_DEFAULTTOPRIMARY), primary);
    EXPECT_EQ(fake.monitor_work_area(second), (NativeRect{1920, 0, 4480, 1400}));
}

TEST_F(FakeNativeWindowsTest, MaximizesToTheWorkAreaAndRestoresInTwoSteps) {
    // The window is added in its normal state and minimized through the returned reference.
    fake.add_window(0x10, {2000, 100, 2800, 700}).iconic = true;

    fake.show_window(0x10, SW_RESTORE);
    EXPECT_FALSE(fake.windows[0x10].iconic);
    // The window is on the second monitor, so its work area {1920, 0, 4480, 1400} counts. It grows
    // by 4 pixels on each side, which gives 1916, -4, 4484 and 1404.
    fake.show_window(0x10, SW_MAXIMIZE);
    EXPECT_TRUE(fake.windows[0x10].zoomed);
    // The sizing border lies beyond the work area.
    EXPECT_EQ(fake.windows[0x10].rect, (NativeRect{1916, -4, 4484, 1404}));
    // Now that the window is no longer minimized, the same command undoes the maximizing and
    // brings back the rectangle from before it.
    fake.show_window(0x10, SW_RESTORE);
    EXPECT_FALSE(fake.windows[0x10].zoomed);
    EXPECT_EQ(fake.windows[0x10].rect, (NativeRect{2000, 100, 2800, 700}));
}

TEST_F(FakeNativeWindowsTest, AMinimizedWindowIsNotZoomedAndParkedOffScreenUntilRestored) {
    fake.add_window(0x10, {100, 100, 900, 700});
    fake.show_window(0x10, SW_MAXIMIZE);
    // Must be copied before the window is minimized, because from then on the fake reports
    // MINIMIZED_RECT.
    const NativeRect maximized = *fake.get_window_rect(0x10);
    fake.windows[0x10].iconic = true;

    // The maximized state is hidden, not lost: after the restore below, is_zoomed is true again.
    EXPECT_FALSE(fake.is_zoomed(0x10));
    EXPECT_TRUE(fake.is_iconic(0x10));
    EXPECT_EQ(fake.get_window_rect(0x10), FakeNativeWindows::MINIMIZED_RECT);
    fake.show_window(0x10, SW_RESTORE);
    EXPECT_TRUE(fake.is_zoomed(0x10));
    EXPECT_EQ(fake.get_window_rect(0x10), maximized);
}

TEST_F(FakeNativeWindowsTest, LoadsIconsOnlyFromExistingFilesInSizesThatDoNotFail) {
    testing::TemporaryDirectory folder;
    const std::filesystem::path icon = folder / "_VREL_icon.ico";
    testing::write_file(icon, "icon");
    // Makes size 32 fail even though the file exists, while 16 still loads from the same file.
    fake.failing_icon_sizes.insert(32);

    EXPECT_NE(fake.load_icon_from_file(icon, 16), 0u);
    EXPECT_EQ(fake.load_icon_from_file(icon, 32), 0u);
    EXPECT_EQ(fake.load_icon_from_file(folder / "missing.ico", 16), 0u);
    // The folder exists but is no file, so existence alone is not enough.
    EXPECT_EQ(fake.load_icon_from_file(folder.path(), 16), 0u);
}

TEST_F(FakeNativeWindowsTest, RecordsCallsInOrderAndThrowsForFailingOnes) {
    fake.add_window(0x10, {});
    // Failing calls are chosen by the name of the Windows function, not by the method's name.
    fake.failing_calls.insert("ShowWindow");

    EXPECT_TRUE(fake.is_window(0x10));
    EXPECT_THROW(fake.show_window(0x10, SW_MAXIMIZE), std::runtime_error);
    // The failing call is recorded as well, so a test can see that it was tried. Adding a window
    // leaves no entry, and SW_MAXIMIZE appears as its number, 3.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"IsWindow(0x10)", "ShowWindow(0x10, 3)"}));
    EXPECT_EQ(fake.calls_named("ShowWindow"), (std::vector<std::string>{"ShowWindow(0x10, 3)"}));
}

}  // namespace
}  // namespace lumivane
