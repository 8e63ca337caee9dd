// The window placement with the Windows implementation of the native calls, on real windows: the
// main window shown maximized with its restore size centred in (or clamped to) the work area, owned
// by the host's top-level window, with the shipped icon in both sizes. CI runs these on a large and
// on a small virtual screen.

#include <gtest/gtest.h>

#include "base/utf8_text.h"
#include "platform/native_windows.h"
#include "real_windows/test_windows.h"
#include "shell/window_placement.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using testing::TestWindow;

NativeRect rect_of(const WorkArea& area) {
    return NativeRect{area.x, area.y, area.x + area.width, area.y + area.height};
}

class RealWindowPlacementTest : public ::testing::Test {
  protected:
    NativeRect work_area = testing::primary_work_area();
    TestWindow host{{60, 50, 760, 550}};
    TestWindow host_child{{10, 10, 200, 120}, host.hwnd()};
    TestWindow main{{100, 100, 900, 700}};
    testing::Win32ToolkitWindow toolkit{main.hwnd()};
    std::filesystem::path icon_file = testing::bin_directory() / "_VREL_icon.ico";
    WindowPlacement placement{native_windows(), toolkit, 0, [] {}, [this] { return icon_file; }};

    // A placement of the same main window with the given host window as its owner.
    WindowPlacement owned_by(NativeHandle owner) {
        return WindowPlacement(
            native_windows(), toolkit, owner, [] {}, [this] { return icon_file; });
    }
};

TEST_F(RealWindowPlacementTest, ShowsTheWindowMaximizedWithItsRestoreSizeInTheWorkArea) {
    ShowWindow(main.hwnd(), SW_SHOWNORMAL);
    ASSERT_EQ(placement._main_window_hwnd(), main.handle());
    const WorkArea area = placement._integrated_work_area();
    EXPECT_EQ(rect_of(area), work_area);

    placement._ensure_main_window_maximized();

    EXPECT_TRUE(IsZoomed(main.hwnd()));
    EXPECT_TRUE(IsWindowVisible(main.hwnd()));
    // Centred 1280 x 790 on a large screen, the whole work area on a small one.
    EXPECT_EQ(testing::normal_rect(main.hwnd()), rect_of(restore_geometry(area)));
    const NativeRect outer = testing::window_rect(main.hwnd());
    EXPECT_LE(outer.left, work_area.left);
    EXPECT_GE(outer.right, work_area.right);

    // The zoom steps find the window maximized over the whole work area and leave it so.
    placement._vrel_start_zoom_retries();
    toolkit.run_timers();
    EXPECT_TRUE(placement.vrel_zoom_done());
    EXPECT_TRUE(IsZoomed(main.hwnd()));
    EXPECT_EQ(testing::window_rect(main.hwnd()), outer);
    EXPECT_EQ(testing::normal_rect(main.hwnd()), rect_of(restore_geometry(area)));
}

TEST_F(RealWindowPlacementTest, RestoresAMinimizedWindowBeforeMaximizing) {
    ShowWindow(main.hwnd(), SW_SHOWMINIMIZED);
    testing::pump_messages();
    ASSERT_TRUE(IsIconic(main.hwnd()));

    placement._ensure_main_window_maximized();

    EXPECT_FALSE(IsIconic(main.hwnd()));
    EXPECT_TRUE(IsZoomed(main.hwnd()));
}

TEST_F(RealWindowPlacementTest, MaximizesAWindowMinimizedFromMaximized) {
    ShowWindow(main.hwnd(), SW_SHOWMAXIMIZED);
    ShowWindow(main.hwnd(), SW_MINIMIZE);
    testing::pump_messages();
    ASSERT_FALSE(IsZoomed(main.hwnd()));  // a minimized window is not zoomed, whatever it was before

    placement._ensure_main_window_maximized();

    EXPECT_FALSE(IsIconic(main.hwnd()));
    EXPECT_TRUE(IsZoomed(main.hwnd()));
}

TEST_F(RealWindowPlacementTest, BringsARestoredWindowBackMaximizedAfterADialog) {
    ShowWindow(main.hwnd(), SW_SHOWNORMAL);
    placement._ensure_main_window_maximized();
    placement._vrel_apply_zoom();
    ShowWindow(main.hwnd(), SW_RESTORE);
    testing::pump_messages();
    ASSERT_FALSE(IsZoomed(main.hwnd()));

    placement._restore_after_native_dialog();

    EXPECT_TRUE(IsZoomed(main.hwnd()));
}

TEST_F(RealWindowPlacementTest, TheHostsTopLevelWindowBecomesTheOwner) {
    struct Case {
        const char* name;
        NativeHandle owner;
        HWND expected;
    };
    const Case cases[] = {
        {"host window", host.handle(), host.hwnd()},
        {"child of the host", host_child.handle(), host.hwnd()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowLongPtrW(main.hwnd(), GWLP_HWNDPARENT, 0);
        WindowPlacement owned = owned_by(c.owner);
        owned._attach_to_owner_window();
        EXPECT_EQ(GetWindow(main.hwnd(), GW_OWNER), c.expected);
        EXPECT_EQ(rect_of(owned._integrated_work_area()), work_area);
    }
}

TEST_F(RealWindowPlacementTest, AnOwnerThatIsNoWindowIsNotAttached) {
    const NativeHandle gone = host_child.handle();
    host_child.destroy();
    WindowPlacement owned = owned_by(gone);
    owned._attach_to_owner_window();
    EXPECT_EQ(GetWindow(main.hwnd(), GW_OWNER), nullptr);
    EXPECT_EQ(rect_of(owned._integrated_work_area()), work_area);
}

TEST_F(RealWindowPlacementTest, SetsTheShippedIconInBothSizesAndAgainOnEachReapplication) {
    const auto icon_of = [&](int kind) {
        return static_cast<NativeHandle>(SendMessageW(main.hwnd(), WM_GETICON, static_cast<WPARAM>(kind), 0));
    };

    placement._schedule_windows_program_icon(toolkit);
    ASSERT_EQ(placement.native_icon_handles().size(), 2u);
    EXPECT_EQ(icon_of(ICON_SMALL), placement.native_icon_handles()[0]);
    EXPECT_EQ(icon_of(ICON_BIG), placement.native_icon_handles()[1]);

    toolkit.run_timers();
    ASSERT_EQ(placement.native_icon_handles().size(), 10u);
    EXPECT_EQ(icon_of(ICON_SMALL), placement.native_icon_handles()[8]);
    EXPECT_EQ(icon_of(ICON_BIG), placement.native_icon_handles()[9]);
}

TEST_F(RealWindowPlacementTest, LoadsTheIconFromAFolderOutsideTheAnsiCodePage) {
    testing::TemporaryDirectory folder;
    const std::filesystem::path copy = folder / path_from_utf8("Fotos/Ærø ß 写真/_VREL_icon.ico");
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(icon_file, copy);

    EXPECT_TRUE(placement._set_native_window_icon(toolkit, copy));
    EXPECT_NE(SendMessageW(main.hwnd(), WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(RealWindowPlacementTest, WithoutTheIconFileNothingIsSet) {
    icon_file = testing::bin_directory() / "missing.ico";
    EXPECT_FALSE(placement._apply_windows_program_icon(toolkit));
    EXPECT_TRUE(placement.native_icon_handles().empty());
    EXPECT_EQ(SendMessageW(main.hwnd(), WM_GETICON, ICON_BIG, 0), 0);
}

}  // namespace
}  // namespace lumivane
