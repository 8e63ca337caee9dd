// The Windows implementation of NativeWindows against real windows, and the fake that the other
// tests use against the same answers: every case arranges the fake like the real windows, makes the
// same calls on both and expects the same replies.

#include <gtest/gtest.h>

#include "platform/native_windows.h"
#include "platform/windows_api_values.h"
#include "real_windows/test_windows.h"
#include "support/fake_native_windows.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using testing::FakeNativeWindows;
using testing::TestWindow;

constexpr NativeRect HOST_RECT{60, 50, 760, 550};
constexpr NativeRect MAIN_RECT{100, 100, 900, 700};
constexpr NativeRect CHILD_RECT{10, 10, 200, 120};  // in the host's client area

class RealNativeWindowsTest : public ::testing::Test {
  protected:
    RealNativeWindowsTest() {
        fake.add_monitor(work_area, work_area, true);
        fake.add_window(host.handle(), testing::window_rect(host.hwnd()));
        fake.add_window(child.handle(), testing::window_rect(child.hwnd()), host.handle());
        fake.add_window(main.handle(), testing::window_rect(main.hwnd()));
        // Only the real windows show what the fake is asked to stand in for.
        ShowWindow(host.hwnd(), SW_SHOWNORMAL);
        ShowWindow(main.hwnd(), SW_SHOWNORMAL);
        testing::pump_messages();
    }

    // The same call on both, with the same answer expected.
    template <typename Call>
    auto both(Call call) {
        const auto real_answer = call(real);
        EXPECT_EQ(real_answer, call(fake));
        return real_answer;
    }

    NativeWindows& real = native_windows();
    FakeNativeWindows fake;
    // Xvfb has no panel, so the work area is the whole screen; the fake's monitor has it too.
    NativeRect work_area = testing::primary_work_area();
    TestWindow host{HOST_RECT};
    TestWindow child{CHILD_RECT, host.hwnd()};
    TestWindow main{MAIN_RECT};
};

TEST_F(RealNativeWindowsTest, TellsWindowsAndTheirTopLevelAncestors) {
    EXPECT_TRUE(real.is_native());
    EXPECT_TRUE(both([&](NativeWindows& n) { return n.is_window(main.handle()); }));
    EXPECT_FALSE(both([&](NativeWindows& n) { return n.is_window(0); }));
    EXPECT_EQ(both([&](NativeWindows& n) { return n.get_ancestor(child.handle(), GA_ROOT); }), host.handle());
    EXPECT_EQ(both([&](NativeWindows& n) { return n.get_ancestor(host.handle(), GA_ROOT); }), host.handle());

    const NativeHandle gone = child.handle();
    child.destroy();
    fake.windows.erase(gone);
    EXPECT_FALSE(both([&](NativeWindows& n) { return n.is_window(gone); }));
    EXPECT_EQ(both([&](NativeWindows& n) { return n.get_ancestor(gone, GA_ROOT); }), 0u);
}

TEST_F(RealNativeWindowsTest, FindsThePrimaryMonitorAndItsWorkArea) {
    const NativeHandle primary = real.monitor_from_window(0, MONITOR_DEFAULTTOPRIMARY);
    ASSERT_NE(primary, 0u);
    EXPECT_EQ(real.monitor_from_window(main.handle(), MONITOR_DEFAULTTONEAREST), primary);
    EXPECT_EQ(real.monitor_work_area(primary), work_area);
    EXPECT_GE(work_area.width(), 1);
    EXPECT_GE(work_area.height(), 1);

    // The fake numbers its monitors its own way; what it finds must be the same monitor.
    const NativeHandle fake_primary = fake.monitor_from_window(0, MONITOR_DEFAULTTOPRIMARY);
    EXPECT_EQ(fake.monitor_from_window(main.handle(), MONITOR_DEFAULTTONEAREST), fake_primary);
    EXPECT_EQ(fake.monitor_work_area(fake_primary), work_area);

    // A window far off every monitor still has a nearest one.
    TestWindow far_away{{-30000, -30000, -29800, -29800}};
    fake.add_window(far_away.handle(), testing::window_rect(far_away.hwnd()));
    EXPECT_EQ(real.monitor_from_window(far_away.handle(), MONITOR_DEFAULTTONEAREST), primary);
    EXPECT_EQ(fake.monitor_from_window(far_away.handle(), MONITOR_DEFAULTTONEAREST), fake_primary);
}

TEST_F(RealNativeWindowsTest, MaximizesOntoTheWorkAreaAndRestoresInTwoSteps) {
    const auto state = [&](NativeWindows& n) {
        return std::tuple{n.is_zoomed(main.handle()), n.is_iconic(main.handle()),
                          n.get_window_rect(main.handle())};
    };
    const auto step = [&](int command) {
        real.show_window(main.handle(), command);
        fake.show_window(main.handle(), command);
        testing::pump_messages();
    };

    step(SW_MAXIMIZE);
    const auto [zoomed, iconic, rect] = both(state);
    EXPECT_TRUE(zoomed);
    EXPECT_FALSE(iconic);
    ASSERT_TRUE(rect.has_value());
    // The outer rectangle covers the work area; the sizing border lies beyond its edges.
    EXPECT_LE(rect->left, work_area.left);
    EXPECT_LE(rect->top, work_area.top);
    EXPECT_GE(rect->right, work_area.right);
    EXPECT_GE(rect->bottom, work_area.bottom);

    // Minimized from maximized: the first restore brings back the maximized window.
    ShowWindow(main.hwnd(), SW_MINIMIZE);
    testing::pump_messages();
    fake.windows[main.handle()].iconic = true;
    EXPECT_TRUE(std::get<1>(both(state)));
    step(SW_RESTORE);
    EXPECT_EQ(both(state), (std::tuple{true, false, rect}));

    // The next restore gives the normal rectangle back.
    step(SW_RESTORE);
    EXPECT_EQ(both(state), (std::tuple{false, false, std::optional{MAIN_RECT}}));
}

TEST_F(RealNativeWindowsTest, OwnsTheWindowByItsOwnerAttribute) {
    real.set_owner(main.handle(), host.handle());
    fake.set_owner(main.handle(), host.handle());
    EXPECT_EQ(GetWindow(main.hwnd(), GW_OWNER), host.hwnd());
    EXPECT_EQ(fake.windows[main.handle()].owner, host.handle());
    // Owning is no parenthood: the owned window stays its own top-level ancestor.
    EXPECT_EQ(both([&](NativeWindows& n) { return n.get_ancestor(main.handle(), GA_ROOT); }), main.handle());
}

TEST_F(RealNativeWindowsTest, LoadsTheShippedIconInBothSizesAndSetsIt) {
    const std::filesystem::path icon = testing::bin_directory() / "_VREL_icon.ico";
    for (const int kind : {ICON_SMALL, ICON_BIG}) {
        const int size = real.system_metric(kind == ICON_SMALL ? SM_CXSMICON : SM_CXICON);
        EXPECT_GT(size, 0);
        const NativeHandle loaded = real.load_icon_from_file(icon, size);
        ASSERT_NE(loaded, 0u) << size;
        real.send_set_icon(main.handle(), kind, loaded);
        const LRESULT answer = SendMessageW(main.hwnd(), WM_GETICON, static_cast<WPARAM>(kind), 0);
        EXPECT_EQ(static_cast<NativeHandle>(answer), loaded);
    }
    const std::filesystem::path missing = testing::bin_directory() / "missing.ico";
    EXPECT_EQ(both([&](NativeWindows& n) { return n.load_icon_from_file(missing, 32); }), 0u);
}

TEST_F(RealNativeWindowsTest, AnswersTheProcessQuestions) {
    const auto executable = real.executable_path();
    ASSERT_TRUE(executable.has_value());
    EXPECT_EQ(executable->extension(), ".exe");
    EXPECT_TRUE(std::filesystem::is_regular_file(*executable));
    EXPECT_TRUE(real.command_line_arguments().has_value());
    EXPECT_TRUE(real.user_default_ui_language().has_value());
    real.set_process_dpi_awareness();
    real.set_app_user_model_id(APP_USER_MODEL_ID);
}

}  // namespace
}  // namespace lumivane
