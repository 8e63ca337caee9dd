/*
 * Checks where the main window is placed, how it is maximized, owned and brought back after a
 * dialog, and how its icon is applied, without a real desktop. A fake toolkit window and a fake
 * native layer write into one list of calls, so a test can compare the exact order across both.
 * The fixture sets up two monitors, four windows and an icon file, and makes the placement only on
 * first use, after a test has arranged its state. Tables of cases run each operation against a
 * fresh fixture, and the last test repeats the main operations with the portable native layer.
 */
#include "shell/window_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "platform/portable_native_windows.h"
#include "platform/windows_api_values.h"
#include "support/fake_native_windows.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using testing::FakeNativeWindows;
using Calls = std::vector<std::string>;

// The toolkit side of the main window: states and geometry in fields, every action logged into the
// same list as the native calls, so that tests see the order across both.
class FakeToolkitWindow final : public ToolkitWindow {
  public:
    // Keeps a reference to the list, not a copy, so the list has to outlive this object.
    explicit FakeToolkitWindow(Calls& log) : log_(log) {}

    bool alive = true;
    // What frame_handle() reports: a number or text, as the lookup has to cope with both. Zero
    // stands for no frame.
    std::variant<NativeHandle, std::string> frame = NativeHandle{0};
    // Separate from the frame, so that a test can report a child window here and check that the
    // icon still reaches the top-level one.
    NativeHandle handle = 0;
    ScreenSize screen{1920, 1080};
    bool zoomed = false;
    bool refuse_zoom = false;
    // Makes is_zoomed() throw, which is a third answer beside true and false: the state is
    // unknown.
    bool zoom_query_fails = false;
    bool refuse_default_icon = false;
    bool refuse_icon = false;
    // Delays for which schedule() throws. Other delays are still accepted, which shows whether a
    // caller goes on after one refusal.
    std::set<int> failing_timer_delays;
    // Called from inside set_geometry(), after the call is logged. A test uses it to call back
    // into the placement halfway through an operation or to throw from there.
    std::function<void()> on_set_geometry;

    struct Timer {
        int delay_ms = 0;
        std::function<void()> callback;
    };
    std::vector<Timer> timers;

    // The delays in the order in which they were armed, not sorted, so a test also checks the
    // order of arming.
    std::vector<int> timer_delays() const {
        std::vector<int> delays;
        for (const Timer& timer : timers) {
            delays.push_back(timer.delay_ms);
        }
        return delays;
    }

    // Fires the armed timers in the order of their delays, as the event loop would.
    void run_timers() {
        // The list is taken over before any callback runs. A timer armed by a callback then lands
        // in the emptied member and waits for the next run, and the loop below never walks a
        // vector that is growing.
        std::vector<Timer> due = std::move(timers);
        timers.clear();
        // The sort is stable, so timers with equal delays fire in the order they were armed.
        std::stable_sort(due.begin(), due.end(),
                         [](const Timer& a, const Timer& b) { return a.delay_ms < b.delay_ms; });
        for (Timer& timer : due) {
            timer.callback();
        }
    }

    bool exists() override { return alive; }
    std::variant<NativeHandle, std::string> frame_handle() override { return frame; }
    NativeHandle native_handle() override { return handle; }
    ScreenSize screen_size() override { return screen; }

    bool is_zoomed() override {
        if (zoom_query_fails) {
            throw std::runtime_error("state unknown");
        }
        return zoomed;
    }

    // The attempt is logged before it can be refused, so a refused call still shows in the list
    // while the zoomed field stays as it was.
    void set_zoomed() override {
        log_.push_back("toolkit.set_zoomed()");
        if (refuse_zoom) {
            throw std::runtime_error("zoomed state refused");
        }
        zoomed = true;
    }

    // Logged with all four numbers and before the hook runs, so the entry is there even when the
    // hook throws.
    void set_geometry(int x, int y, int width, int height) override {
        log_.push_back("toolkit.set_geometry(" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                       std::to_string(width) + ", " + std::to_string(height) + ")");
        if (on_set_geometry) {
            on_set_geometry();
        }
    }

    void update_idletasks() override { log_.push_back("toolkit.update_idletasks()"); }
    void show() override { log_.push_back("toolkit.show()"); }
    void raise() override { log_.push_back("toolkit.raise()"); }
    void force_focus() override { log_.push_back("toolkit.force_focus()"); }

    // Refusal is reported by returning false here but by an exception in set_icon(), so the tests
    // cover both ways a toolkit can say no.
    bool set_default_icon(const std::filesystem::path&) override {
        log_.push_back("toolkit.set_default_icon()");
        return !refuse_default_icon;
    }

    bool set_icon(const std::filesystem::path&) override {
        log_.push_back("toolkit.set_icon()");
        if (refuse_icon) {
            throw std::runtime_error("icon refused");
        }
        return true;
    }

    // A refused delay throws before anything is stored, so timers holds only what was really
    // armed.
    void schedule(int delay_ms, std::function<void()> callback) override {
        if (failing_timer_delays.contains(delay_ms)) {
            throw std::runtime_error("timer refused");
        }
        timers.push_back(Timer{delay_ms, std::move(callback)});
    }

  private:
    Calls& log_;
};

// MAIN is also looked up through text: "0x100" and the decimal "256" both name it.
constexpr NativeHandle MAIN = 0x100;
constexpr NativeHandle MAIN_CLIENT = 0x110;  // a child of the main window's frame
constexpr NativeHandle HOST = 0x200;
constexpr NativeHandle HOST_CHILD = 0x210;
// Never added to the fake windows, so it is a nonzero handle that fails the window check. Its
// decimal form, 2457, serves as text naming no window.
constexpr NativeHandle NO_WINDOW = 0x999;

// A work area is x, y, width and height, while the fake monitors below are given as left, top,
// right and bottom. The second monitor's 1920 to 4480 therefore becomes x 1920 and width 2560.
constexpr WorkArea PRIMARY_WORK_AREA{0, 0, 1920, 1040};
constexpr WorkArea SECOND_WORK_AREA{1920, 0, 2560, 1400};
constexpr WorkArea WHOLE_SCREEN{0, 0, 1920, 1080};

// A primary monitor and a larger second one to its right; the host window lies on the second, its
// child (deliberately) on the primary, so only the child's top-level window can pick the second.
class WindowPlacementTest : public ::testing::Test {
  public:
    // The default scene for the tests: the main window on the primary monitor, neither zoomed nor
    // minimized, no owner, and an icon file that exists. Rows and tests change only what they are
    // about.
    WindowPlacementTest() {
        native.add_monitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
        native.add_monitor({1920, 0, 4480, 1440}, {1920, 0, 4480, 1400});
        native.add_window(MAIN, {100, 100, 900, 700});
        native.add_window(MAIN_CLIENT, {108, 131, 892, 692}, MAIN);
        native.add_window(HOST, {2000, 100, 3000, 900});
        native.add_window(HOST_CHILD, {10, 10, 200, 200}, HOST);
        toolkit.frame = MAIN;
        toolkit.handle = MAIN;
        // The file is really written, because the icon code is expected to report failure for a
        // path that names no file.
        icon_file = icon_directory / "_VREL_icon.ico";
        testing::write_file(icon_file, "icon");
    }

    // The placement under test, made on first use with the owner handle set by then.
    WindowPlacement& placement() {
        // Later calls return the same object, so its cached handle and its zoom mark last for the
        // whole test. The two callbacks read the fixture when they are called, so changing
        // icon_file still takes effect after this point, while a new owner has to be set before
        // it.
        if (!placement_) {
            placement_.emplace(
                native, toolkit, owner, [this] { ++renders; }, [this] { return icon_file; });
        }
        return *placement_;
    }

    // Runs a zoom step that changes nothing but its mark, as on a window that has settled; the
    // toolkit's state is put back afterwards.
    void complete_a_zoom_step() {
        // With the native layer off and the toolkit already zoomed, the step has nothing to change
        // and logs no action, yet it still sets the mark. Both values are saved first because a
        // row may have set them.
        const bool was_native = native.native;
        const bool was_zoomed = toolkit.zoomed;
        native.native = false;
        toolkit.zoomed = true;
        placement()._vrel_apply_zoom();
        ASSERT_TRUE(placement().vrel_zoom_done());
        native.native = was_native;
        toolkit.zoomed = was_zoomed;
        // The step asks for a redraw, which must not count towards the test that follows.
        renders = 0;
    }

    // The calls that change something, in order: the toolkit's actions, show commands, owner, icons.
    Calls actions() const {
        // Pure queries such as IsWindow are left out, so the expected lists do not depend on how
        // often the code looks something up. Tests that care about those use calls_named() or the
        // raw list.
        Calls result;
        for (const std::string& call : native.calls) {
            if (call.starts_with("toolkit.") || call.starts_with("ShowWindow(") ||
                call.starts_with("SetOwner(") || call.starts_with("LoadImageW(") ||
                call.starts_with("SendMessageW(")) {
                result.push_back(call);
            }
        }
        return result;
    }

    FakeNativeWindows native;
    // Has to be declared after native, since members are built in order of declaration and this
    // one binds to native's list of calls.
    FakeToolkitWindow toolkit{native.calls};
    // Counts how often the placement asked for a redraw.
    int renders = 0;
    testing::TemporaryDirectory icon_directory;
    std::filesystem::path icon_file;
    NativeHandle owner = 0;  // the host window handed to the placement; set before its first use

  private:
    // Declared last and so destroyed first, while the fakes it was given still exist.
    std::optional<WindowPlacement> placement_;
};

// The size is the smaller of 1280 x 790 and the work area, taken for each direction on its own,
// and half of the rest is added to the origin. For 1921 x 1041 that is 641 / 2 = 320 and 251 / 2 =
// 125. For the monitor at x 1920 it is 1920 + (2560 - 1280) / 2 = 2560. An area 1000 wide and 1000
// high keeps its width but gets (1000 - 790) / 2 = 105 above.
TEST(RestoreGeometry, CentresAtMostTheRestoreSizeWithMarginsRoundedDown) {
    struct Case {
        const char* name;
        WorkArea work_area;
        WorkArea expected;
    };
    const Case cases[] = {
        {"large work area", {0, 0, 1920, 1040}, {320, 125, 1280, 790}},
        {"odd leftovers go right and bottom", {0, 0, 1921, 1041}, {320, 125, 1280, 790}},
        {"monitor right of the primary", {1920, 0, 2560, 1400}, {2560, 305, 1280, 790}},
        {"monitor left of the primary", {-1280, 0, 1280, 984}, {-1280, 97, 1280, 790}},
        {"exactly the restore size", {0, 40, 1280, 790}, {0, 40, 1280, 790}},
        {"smaller in both directions", {0, 0, 1024, 728}, {0, 0, 1024, 728}},
        {"narrower only", {10, 0, 1000, 1000}, {10, 105, 1000, 790}},
        {"one pixel", {5, 7, 1, 1}, {5, 7, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(restore_geometry(c.work_area), c.expected);
    }
}

// A leading zero does not mean octal, so "010" is 10. "0" is a valid parse giving 0 and differs
// from no value, which is the result for empty text, a bare prefix, a sign, trailing letters and a
// number too large for a handle.
TEST(ParseNativeHandle, ReadsHexadecimalAfter0xAndDecimalOtherwise) {
    struct Case {
        std::string_view text;
        std::optional<NativeHandle> expected;
    };
    const Case cases[] = {
        {"0x1a2B", 0x1a2b},
        {"0X10", 0x10},
        {"4660", 4660},
        {"0", 0},
        {"010", 10},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"-5", std::nullopt},
        {"12ab", std::nullopt},
        {"0xfffffffffffffffff", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(parse_native_handle(c.text), c.expected);
    }
}

TEST_F(WindowPlacementTest, MainWindowHandleIsCachedAfterTheFirstConfirmedLookup) {
    toolkit.frame = std::string("0x100");
    EXPECT_EQ(placement()._main_window_hwnd(), MAIN);
    EXPECT_EQ(placement().native_main_hwnd(), MAIN);

    // The frame now names another real window, so a fresh lookup would return HOST. Getting MAIN
    // proves that the cache answered.
    toolkit.frame = HOST;
    EXPECT_EQ(placement()._main_window_hwnd(), MAIN);
    // One check across all the lookups above: a cached handle is not confirmed again.
    EXPECT_EQ(native.calls_named("IsWindow").size(), 1u);
}

// All rows share one placement, so a failed lookup that was wrongly kept would spoil the rows
// after it and the successful lookup at the end.
TEST_F(WindowPlacementTest, MainWindowHandleIsZeroAndUncachedWithoutAConfirmedWindow) {
    struct Case {
        const char* name;
        std::variant<NativeHandle, std::string> frame;
    };
    const Case cases[] = {
        {"no frame handle", NativeHandle{0}},
        {"not a window", NO_WINDOW},
        {"text that is no number", std::string("frame")},
        {"text naming no window", std::string("2457")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit.frame = c.frame;
        EXPECT_EQ(placement()._main_window_hwnd(), 0u);
        EXPECT_EQ(placement().native_main_hwnd(), 0u);
    }
    // Once the frame is a window, the next lookup finds and keeps it.
    toolkit.frame = std::string("256");
    // 256 is 0x100 in decimal, so text without a prefix finds the main window too.
    EXPECT_EQ(placement()._main_window_hwnd(), MAIN);
}

// The child's own rectangle, 10 to 200, lies on the primary monitor. The second work area can come
// out for it only by going up to HOST, which starts at x 2000.
TEST_F(WindowPlacementTest, WorkAreaIsTheMonitorOfTheOwnersTopLevelWindowElseThePrimary) {
    struct Case {
        const char* name;
        NativeHandle owner;
        WorkArea expected;
    };
    const Case cases[] = {
        {"no owner", 0, PRIMARY_WORK_AREA},
        {"host window on the second monitor", HOST, SECOND_WORK_AREA},
        {"child of the host: its top-level window decides", HOST_CHILD, SECOND_WORK_AREA},
        {"owner that is no window", NO_WINDOW, PRIMARY_WORK_AREA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own placement, because the owner is handed over at construction.
        WindowPlacement owned(
            native, toolkit, c.owner, [] {}, [] { return std::filesystem::path(); });
        EXPECT_EQ(owned._integrated_work_area(), c.expected);
    }
}

TEST_F(WindowPlacementTest, WorkAreaDoesNotFollowTheMainWindow) {
    // Moves the main window onto the second monitor. With no owner the primary one must still be
    // chosen, so the result does not depend on where the window happens to be.
    native.windows[MAIN].rect = {2100, 100, 2900, 700};
    EXPECT_EQ(placement()._integrated_work_area(), PRIMARY_WORK_AREA);
}

// The native query can fail at several points, and each time the toolkit's screen size takes over.
// Width and height never drop below 1: a 0 x 0 screen becomes 1 x 1, and an empty work area at 50,
// 60 keeps its origin and becomes 1 x 1 there.
TEST_F(WindowPlacementTest, WorkAreaFallsBackToTheWholeScreen) {
    struct Case {
        const char* name;
        std::function<void(FakeNativeWindows&, FakeToolkitWindow&)> arrange;
        WorkArea expected;
    };
    const Case cases[] = {
        {"monitor information fails", [](auto& n, auto&) { n.monitors[0].info_fails = true; }, WHOLE_SCREEN},
        {"no monitor", [](auto& n, auto&) { n.monitors.clear(); }, WHOLE_SCREEN},
        {"monitor lookup fails", [](auto& n, auto&) { n.failing_calls.insert("MonitorFromWindow"); },
         WHOLE_SCREEN},
        {"off Windows", [](auto& n, auto&) { n.native = false; }, WHOLE_SCREEN},
        {"off Windows on an empty screen",
         [](auto& n, auto& t) {
             n.native = false;
             t.screen = {0, 0};
         },
         WorkArea{0, 0, 1, 1}},
        {"empty work area",
         [](auto& n, auto&) {
             n.monitors[0].work = {50, 60, 50, 60};
         },
         WorkArea{50, 60, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh fakes for each row, since a row may remove the monitors or make calls fail, and
        // that must not reach the next one.
        FakeNativeWindows native_windows;
        native_windows.add_monitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
        FakeToolkitWindow window(native_windows.calls);
        c.arrange(native_windows, window);
        WindowPlacement local(
            native_windows, window, 0, [] {}, [] { return std::filesystem::path(); });
        EXPECT_EQ(local._integrated_work_area(), c.expected);
    }
}

// One row of a table run against a fresh fixture: how to arrange the windows, and the actions the
// operation is expected to take.
struct PlacementCase {
    const char* name;
    // Gets the whole fixture, so a row can change either fake, the owner or the zoom mark before
    // the operation runs.
    std::function<void(WindowPlacementTest&)> arrange;
    Calls expected;
};

// GoogleTest finds this by the type's namespace and uses it to print a parameter, so a failing row
// shows its name instead of raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class PlacementTableTest : public WindowPlacementTest, public ::testing::WithParamInterface<PlacementCase> {
  protected:
    // Arranges the row and forgets the calls made for it, so that only the operation's own count.
    void arrange() {
        GetParam().arrange(*this);
        native.calls.clear();
    }
};

// Empty on purpose: a parameterized suite is known by its class, so each operation needs a class
// of its own to get its own table of rows.
class EnsureMaximizedTest : public PlacementTableTest {};

// The whole list is compared, so an extra or misplaced action fails a row as surely as a missing
// one. The guard has to be down again on every path, including those that take no action.
TEST_P(EnsureMaximizedTest, TakesTheExpectedSteps) {
    arrange();
    placement()._ensure_main_window_maximized();
    EXPECT_EQ(actions(), GetParam().expected);
    EXPECT_FALSE(placement().applying_full_work_area());
}

// The restore size is set first and the toolkit's pending work is flushed before the window is
// maximized. Command 3 is SW_MAXIMIZE, and 9 in the rows below is SW_RESTORE. The numbers are
// those of the first row of the RestoreGeometry table.
const Calls MAXIMIZED_ON_PRIMARY = {"toolkit.set_geometry(320, 125, 1280, 790)", "toolkit.update_idletasks()",
                                    "ShowWindow(0x100, 3)"};

INSTANTIATE_TEST_SUITE_P(
    WindowPlacement, EnsureMaximizedTest,
    ::testing::Values(
        PlacementCase{"restore size centred on the primary monitor", [](auto&) {}, MAXIMIZED_ON_PRIMARY},
        PlacementCase{"on the monitor of the host's top-level window",
                      [](auto& test) { test.owner = HOST_CHILD; },
                      {"toolkit.set_geometry(2560, 305, 1280, 790)", "toolkit.update_idletasks()",
                       "ShowWindow(0x100, 3)"}},
        PlacementCase{
            "small work area",
            [](auto& test) {
                // Smaller than 1280 x 790 in both directions, so the restore geometry is the work
                // area itself.
                test.native.monitors[0].work = {0, 0, 1024, 728};
            },
            {"toolkit.set_geometry(0, 0, 1024, 728)", "toolkit.update_idletasks()", "ShowWindow(0x100, 3)"}},
        PlacementCase{"minimized: restored before maximizing",
                      [](auto& test) { test.native.windows[MAIN].iconic = true; },
                      {"toolkit.set_geometry(320, 125, 1280, 790)", "toolkit.update_idletasks()",
                       "ShowWindow(0x100, 9)", "ShowWindow(0x100, 3)"}},
        PlacementCase{"minimized from maximized: not zoomed while minimized, so restored and maximized",
                      [](auto& test) {
                          // Together with the next row this separates the two flags: zoomed alone
                          // means there is nothing to do, but zoomed and minimized still needs
                          // both show commands.
                          test.native.windows[MAIN].zoomed = true;
                          test.native.windows[MAIN].iconic = true;
                      },
                      {"toolkit.set_geometry(320, 125, 1280, 790)", "toolkit.update_idletasks()",
                       "ShowWindow(0x100, 9)", "ShowWindow(0x100, 3)"}},
        PlacementCase{
            "already maximized natively", [](auto& test) { test.native.windows[MAIN].zoomed = true; }, {}},
        PlacementCase{"no native handle: the work area as geometry",
                      [](auto& test) { test.toolkit.frame = NativeHandle{0}; },
                      {"toolkit.set_geometry(0, 0, 1920, 1040)", "toolkit.update_idletasks()"}},
        PlacementCase{
            "show command fails: the work area as geometry",
            [](auto& test) { test.native.failing_calls.insert("ShowWindow"); },
            {"toolkit.set_geometry(320, 125, 1280, 790)", "toolkit.update_idletasks()",
             "ShowWindow(0x100, 3)", "toolkit.set_geometry(0, 0, 1920, 1040)", "toolkit.update_idletasks()"}},
        PlacementCase{"off Windows: the whole screen as geometry",
                      [](auto& test) { test.native.native = false; },
                      {"toolkit.set_geometry(0, 0, 1920, 1080)", "toolkit.update_idletasks()"}},
        PlacementCase{"window gone", [](auto& test) { test.toolkit.alive = false; }, {}},
        PlacementCase{"zoom step done and the window zoomed",
                      [](auto& test) {
                          // The toolkit's zoomed state is believed only once a zoom step has been
                          // done. The next row sets the same state without the step and expects
                          // the full sequence.
                          test.complete_a_zoom_step();
                          test.toolkit.zoomed = true;
                      },
                      {}},
        PlacementCase{"zoomed before the first zoom step", [](auto& test) { test.toolkit.zoomed = true; },
                      MAXIMIZED_ON_PRIMARY},
        PlacementCase{"zoom step done, the state unknown",
                      [](auto& test) {
                          // The step comes first, while the state can still be read. After that
                          // the query throws, and an unknown state is treated as not zoomed, so
                          // the window is maximized again.
                          test.complete_a_zoom_step();
                          test.toolkit.zoom_query_fails = true;
                      },
                      MAXIMIZED_ON_PRIMARY}));

// Changing the geometry can lead back into the same method. Without the guard, set_geometry()
// would call the hook, the hook the method, and the method set_geometry() again, without end. The
// inner call returns at once, so there is one hook call and one ShowWindow.
TEST_F(WindowPlacementTest, MaximizingIgnoresCallsMadeWhileItRuns) {
    int inner_calls = 0;
    toolkit.on_set_geometry = [&] {
        EXPECT_TRUE(placement().applying_full_work_area());
        ++inner_calls;
        placement()._ensure_main_window_maximized();
    };

    placement()._ensure_main_window_maximized();

    EXPECT_EQ(inner_calls, 1);
    EXPECT_EQ(native.calls_named("ShowWindow"), Calls{"ShowWindow(0x100, 3)"});
    EXPECT_FALSE(placement().applying_full_work_area());
}

// Off Windows the geometry is the step that does the work, and here it throws. The exception must
// not leave the method, and the guard must come down, or every later attempt to maximize would be
// ignored.
TEST_F(WindowPlacementTest, MaximizingClearsItsGuardAfterAFailure) {
    native.native = false;
    toolkit.on_set_geometry = [] { throw std::runtime_error("geometry refused"); };

    placement()._ensure_main_window_maximized();
    EXPECT_FALSE(placement().applying_full_work_area());

    toolkit.on_set_geometry = nullptr;
    placement()._ensure_main_window_maximized();
    // The second call gets past set_geometry() to the flush, which shows that it really ran and
    // was not turned away by the guard.
    EXPECT_EQ(actions().back(), "toolkit.update_idletasks()");
}

class ZoomStepTest : public PlacementTableTest {};

// The main window is maximized on the primary monitor (work area 1920 x 1040); each row gives it
// an outer rectangle.
TEST_P(ZoomStepTest, ReMaximizesOnlyAWindowThatFallsShortOfTheWorkArea) {
    // Both layers say maximized before the row is arranged, so a row can take either of them back.
    native.windows[MAIN].zoomed = true;
    toolkit.zoomed = true;
    arrange();

    placement()._vrel_apply_zoom();

    EXPECT_EQ(actions(), GetParam().expected);
    // The mark and the single redraw are expected in every row, also where the window already fits
    // and no action is taken.
    EXPECT_TRUE(placement().vrel_zoom_done());
    EXPECT_EQ(renders, 1);
}

// The window counts as maximized already, so it is restored with 9 before it is maximized anew
// with 3, and the toolkit then catches up.
const Calls REMAXIMIZED = {"ShowWindow(0x100, 9)", "ShowWindow(0x100, 3)", "toolkit.update_idletasks()"};

INSTANTIATE_TEST_SUITE_P(
    WindowPlacement, ZoomStepTest,
    ::testing::Values(PlacementCase{"frame overhanging the work area",
                                    [](auto& test) {
                                        // A maximized frame may reach past the work area: this one
                                        // is 1936 x 1056 against 1920 x 1040, so it is not short
                                        // in either direction.
                                        test.native.windows[MAIN].rect = {-8, -8, 1928, 1048};
                                    },
                                    {}},
                      PlacementCase{"20 pixels short in both directions",
                                    [](auto& test) {
                                        // 1900 x 1020 is exactly 20 short each way and still
                                        // accepted. The next two rows cross the limit by one
                                        // pixel, in one direction each, and either one alone is
                                        // enough to maximize again.
                                        test.native.windows[MAIN].rect = {0, 0, 1900, 1020};
                                    },
                                    {}},
                      PlacementCase{"21 pixels too narrow",
                                    [](auto& test) {
                                        test.native.windows[MAIN].rect = {0, 0, 1899, 1040};
                                    },
                                    REMAXIMIZED},
                      PlacementCase{"21 pixels too low",
                                    [](auto& test) {
                                        test.native.windows[MAIN].rect = {0, 0, 1920, 1019};
                                    },
                                    REMAXIMIZED},
                      PlacementCase{"measured against the host's monitor",
                                    [](auto& test) {
                                        // The host's monitor offers 2560 x 1400, and this frame
                                        // measures 2576 x 1416, so it covers that area.
                                        test.owner = HOST;
                                        test.native.windows[MAIN].rect = {1912, -8, 4488, 1408};
                                    },
                                    {}},
                      PlacementCase{"not zoomed in the toolkit",
                                    [](auto& test) {
                                        // The native size is already right, so only the toolkit's
                                        // state is brought into line and no show command follows.
                                        test.toolkit.zoomed = false;
                                        test.native.windows[MAIN].rect = {-8, -8, 1928, 1048};
                                    },
                                    {"toolkit.set_zoomed()", "toolkit.update_idletasks()"}},
                      PlacementCase{"no native handle: the toolkit's state only",
                                    [](auto& test) {
                                        // The main window's rectangle is still the fixture's 800 x
                                        // 600, far too small, but without a handle it is not
                                        // measured and no show command is sent.
                                        test.toolkit.frame = NativeHandle{0};
                                        test.toolkit.zoomed = false;
                                    },
                                    {"toolkit.set_zoomed()", "toolkit.update_idletasks()"}},
                      PlacementCase{"off Windows: the toolkit's state only",
                                    [](auto& test) {
                                        test.native.native = false;
                                        test.toolkit.zoomed = false;
                                        test.native.windows[MAIN].rect = {0, 0, 100, 100};
                                    },
                                    {"toolkit.set_zoomed()", "toolkit.update_idletasks()"}}));

// The refusal ends the step before the size is measured: 800 x 600 falls short of the work area,
// yet no show command follows. Without the mark, later maximizing does not rely on the toolkit's
// zoomed state.
TEST_F(WindowPlacementTest, ZoomStepRefusedByTheToolkitEndsWithoutMarkOrRedraw) {
    toolkit.refuse_zoom = true;
    native.windows[MAIN].rect = {0, 0, 800, 600};

    placement()._vrel_apply_zoom();

    EXPECT_FALSE(placement().vrel_zoom_done());
    EXPECT_EQ(renders, 0);
    EXPECT_TRUE(native.calls_named("ShowWindow").empty());
}

TEST_F(WindowPlacementTest, ZoomStepDoesNothingForAWindowThatIsGone) {
    toolkit.alive = false;
    placement()._vrel_apply_zoom();
    EXPECT_FALSE(placement().vrel_zoom_done());
    EXPECT_EQ(renders, 0);
    EXPECT_TRUE(actions().empty());
}

// Arming the timers does nothing else at once. All four retries run in full, each with its own
// redraw, even though the first has already set the mark.
TEST_F(WindowPlacementTest, ZoomRetriesRunAtTheirDelaysAndSurviveARefusedTimer) {
    placement()._vrel_start_zoom_retries();
    EXPECT_EQ(toolkit.timer_delays(), (std::vector<int>{50, 300, 1000, 2500}));

    toolkit.run_timers();
    EXPECT_TRUE(placement().vrel_zoom_done());
    EXPECT_EQ(renders, 4);

    toolkit.failing_timer_delays = {300};
    placement()._vrel_start_zoom_retries();
    // Only the refused delay is missing. The zoom retries go on past a refusal, unlike the icon's
    // timers, which stop there.
    EXPECT_EQ(toolkit.timer_delays(), (std::vector<int>{50, 1000, 2500}));
}

TEST_F(WindowPlacementTest, ZoomRetriesLeaveARetryRefusedByTheToolkitToTheNextOne) {
    toolkit.refuse_zoom = true;
    placement()._vrel_start_zoom_retries();
    // Taken out of the fake so that the callbacks can be fired one by one, with the toolkit's
    // answer changed in between.
    std::vector<FakeToolkitWindow::Timer> timers = std::move(toolkit.timers);

    timers[0].callback();
    EXPECT_FALSE(placement().vrel_zoom_done());
    toolkit.refuse_zoom = false;
    timers[1].callback();
    EXPECT_TRUE(placement().vrel_zoom_done());
    // One redraw for two attempts: the refused one asked for none.
    EXPECT_EQ(renders, 1);
}

class AttachOwnerTest : public PlacementTableTest {};

// The owner set is the host's top-level window, so HOST and its child both give 0x200. If either
// side has no confirmed window, nothing is set.
TEST_P(AttachOwnerTest, OwnsTheMainWindowByTheHostsTopLevelWindow) {
    arrange();
    placement()._attach_to_owner_window();
    EXPECT_EQ(actions(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    WindowPlacement, AttachOwnerTest,
    ::testing::Values(
        PlacementCase{"host window", [](auto& test) { test.owner = HOST; }, {"SetOwner(0x100, 0x200)"}},
        PlacementCase{
            "child of the host", [](auto& test) { test.owner = HOST_CHILD; }, {"SetOwner(0x100, 0x200)"}},
        PlacementCase{"owner that is no window", [](auto& test) { test.owner = NO_WINDOW; }, {}},
        PlacementCase{"no owner", [](auto&) {}, {}},
        PlacementCase{"no main window handle",
                      [](auto& test) {
                          // The owner is valid here, but the frame names no window, so there is no
                          // handle to give an owner to.
                          test.owner = HOST;
                          test.toolkit.frame = NO_WINDOW;
                      },
                      {}},
        PlacementCase{"off Windows",
                      [](auto& test) {
                          test.owner = HOST;
                          test.native.native = false;
                      },
                      {}}));

// Stricter than the row without an owner above: the raw list has to be empty, so not even a query
// is made.
TEST_F(WindowPlacementTest, AttachingWithoutOwnerMakesNoNativeCall) {
    placement()._attach_to_owner_window();
    EXPECT_TRUE(native.calls.empty());
}

class RestoreAfterDialogTest : public PlacementTableTest {};

// After the first zoom step, as every dialog comes after the opening sequence.
TEST_P(RestoreAfterDialogTest, BringsTheWindowBackMaximized) {
    // This also makes the placement, before the row is arranged, so a row of this table can no
    // longer choose the owner. The mark it leaves is what lets the row with a zoomed window skip
    // maximizing.
    complete_a_zoom_step();
    arrange();
    placement()._restore_after_native_dialog();
    EXPECT_EQ(actions(), GetParam().expected);
}

// The window is shown before it is maximized, and raised and focused last. Those three actions
// happen in every row with a living window, while the middle part depends on whether it is still
// maximized.
INSTANTIATE_TEST_SUITE_P(
    WindowPlacement, RestoreAfterDialogTest,
    ::testing::Values(PlacementCase{"window restored by the user",
                                    [](auto&) {},
                                    {"toolkit.show()", "toolkit.set_geometry(320, 125, 1280, 790)",
                                     "toolkit.update_idletasks()", "ShowWindow(0x100, 3)", "toolkit.raise()",
                                     "toolkit.force_focus()"}},
                      PlacementCase{"window still maximized",
                                    [](auto& test) {
                                        test.toolkit.zoomed = true;
                                        test.native.windows[MAIN].zoomed = true;
                                    },
                                    {"toolkit.show()", "toolkit.raise()", "toolkit.force_focus()"}},
                      PlacementCase{
                          "off Windows",
                          [](auto& test) { test.native.native = false; },
                          {"toolkit.show()", "toolkit.set_geometry(0, 0, 1920, 1080)",
                           "toolkit.update_idletasks()", "toolkit.raise()", "toolkit.force_focus()"}},
                      PlacementCase{"window gone", [](auto& test) { test.toolkit.alive = false; }, {}}));

// Small icon first, then the big one, each loaded at its own size and sent to the frame 0x100
// rather than to the child that the toolkit reports.
TEST_F(WindowPlacementTest, IconIsAppliedNowAndAgainAtItsDelaysInBothSizes) {
    toolkit.handle = MAIN_CLIENT;  // the icon goes to the top-level frame

    placement()._schedule_windows_program_icon(toolkit);

    const std::string path = icon_file.string();
    EXPECT_EQ(actions(), (Calls{"toolkit.set_default_icon()", "LoadImageW(" + path + ", 16)",
                                "SendMessageW(0x100, WM_SETICON, 0, 0x5000)", "LoadImageW(" + path + ", 32)",
                                "SendMessageW(0x100, WM_SETICON, 1, 0x5001)"}));
    EXPECT_EQ(toolkit.timer_delays(), (std::vector<int>{120, 400, 1000, 2500}));

    toolkit.run_timers();
    // Two messages at once and two for each of the four timers make 2 + 4 * 2 = 10. The toolkit's
    // default icon is set only the first time, and all ten loaded handles are recorded.
    EXPECT_EQ(native.calls_named("SendMessageW").size(), 10u);
    EXPECT_EQ(std::count(native.calls.begin(), native.calls.end(), "toolkit.set_default_icon()"), 1);
    EXPECT_EQ(placement().native_icon_handles().size(), 10u);
    for (const auto& message : native.icon_messages) {
        EXPECT_EQ(message.window, MAIN);
    }
}

// Sizes unlike the 16 and 32 seen elsewhere, so fixed numbers in the code would fail. The small
// icon is loaded first.
TEST_F(WindowPlacementTest, IconSizesComeFromTheSystemMetrics) {
    native.metrics = {{SM_CXSMICON, 20}, {SM_CXICON, 40}};
    EXPECT_TRUE(placement()._set_native_window_icon(toolkit, icon_file));
    ASSERT_EQ(native.icon_loads.size(), 2u);
    EXPECT_EQ(native.icon_loads[0].size, 20);
    EXPECT_EQ(native.icon_loads[1].size, 40);
}

struct IconCase {
    const char* name;
    std::function<void(WindowPlacementTest&)> arrange;
    bool expected;
    // The kinds of icon message that reached the window, in order. Empty means that no native icon
    // was sent, which can still go with a successful result.
    std::vector<int> sent_kinds;
};

void PrintTo(const IconCase& c, std::ostream* out) {
    *out << c.name;
}

class ApplyIconTest : public WindowPlacementTest, public ::testing::WithParamInterface<IconCase> {};

// One success is enough for true, whether from the default icon, the window icon or a native size.
// A path that is missing or names a folder gives false although the toolkit would accept it, so
// the file is checked before anything is set.
TEST_P(ApplyIconTest, ReportsWhetherAnyFormOfTheIconWasSet) {
    GetParam().arrange(*this);
    EXPECT_EQ(placement()._apply_windows_program_icon(toolkit), GetParam().expected);
    std::vector<int> kinds;
    for (const auto& message : native.icon_messages) {
        kinds.push_back(message.kind);
    }
    EXPECT_EQ(kinds, GetParam().sent_kinds);
}

INSTANTIATE_TEST_SUITE_P(
    WindowPlacement, ApplyIconTest,
    ::testing::Values(IconCase{"default icon and both sizes", [](auto&) {}, true, {ICON_SMALL, ICON_BIG}},
                      IconCase{"small size fails to load",
                               [](auto& test) { test.native.failing_icon_sizes = {16}; },
                               true,
                               {ICON_BIG}},
                      IconCase{"default icon refused, window icon set",
                               [](auto& test) {
                                   // With both native sizes failing as well, only the toolkit's
                                   // window icon is left to make the result true.
                                   test.toolkit.refuse_default_icon = true;
                                   test.native.failing_icon_sizes = {16, 32};
                               },
                               true,
                               {}},
                      IconCase{"toolkit refuses both, native icon set",
                               [](auto& test) {
                                   // The exception from set_icon() must not stop the native part,
                                   // which still sends both sizes.
                                   test.toolkit.refuse_default_icon = true;
                                   test.toolkit.refuse_icon = true;
                               },
                               true,
                               {ICON_SMALL, ICON_BIG}},
                      IconCase{"nothing accepted",
                               [](auto& test) {
                                   test.toolkit.refuse_default_icon = true;
                                   test.toolkit.refuse_icon = true;
                                   test.native.failing_icon_sizes = {16, 32};
                               },
                               false,
                               {}},
                      IconCase{"no icon file",
                               [](auto& test) { test.icon_file = test.icon_directory / "missing.ico"; },
                               false,
                               {}},
                      IconCase{"icon path is a folder",
                               [](auto& test) { test.icon_file = test.icon_directory.path(); },
                               false,
                               {}}));

TEST_F(WindowPlacementTest, IconReapplicationsFindingNoFileOrNoWindowDoNothing) {
    icon_file = icon_directory / "missing.ico";
    placement()._schedule_windows_program_icon(toolkit);
    // The timers are armed even when the first attempt finds no file. Each attempt asks for the
    // path again, so a file that turns up later could still be used.
    EXPECT_EQ(toolkit.timers.size(), 4u);
    toolkit.run_timers();
    EXPECT_TRUE(native.icon_loads.empty());

    icon_file = icon_directory / "_VREL_icon.ico";
    placement()._schedule_windows_program_icon(toolkit);
    // Scheduling has applied the icon once already with the file in place. Those loads are
    // cleared, so what counts is only what the timers do after the window has gone.
    native.icon_loads.clear();
    toolkit.alive = false;
    toolkit.run_timers();
    EXPECT_TRUE(native.icon_loads.empty());
}

// After 120 is armed, 400 is refused, and 1000 and 2500 are not tried. The exception stays inside,
// and the icon set at once is not affected.
TEST_F(WindowPlacementTest, IconReapplicationsStopAtTheFirstRefusedTimer) {
    toolkit.failing_timer_delays = {400};
    placement()._schedule_windows_program_icon(toolkit);
    EXPECT_EQ(toolkit.timer_delays(), std::vector<int>{120});
}

// The result is true although nothing is done: keeping the default counts as success. The shared
// list is empty, so the toolkit was not asked for an icon either.
TEST_F(WindowPlacementTest, IconOffWindowsKeepsTheToolkitsDefault) {
    native.native = false;
    EXPECT_TRUE(placement()._apply_windows_program_icon(toolkit));
    placement()._schedule_windows_program_icon(toolkit);
    EXPECT_TRUE(native.calls.empty());
    EXPECT_TRUE(toolkit.timers.empty());
}

// The implementation used off Windows: every operation takes its toolkit fallback, with no native call.
TEST(WindowPlacementPortable, UsesTheWholeScreenAndNoHandleOwnerOrIcon) {
    Calls log;
    FakeToolkitWindow toolkit(log);
    // A nonzero frame, so the handle of 0 expected below comes from the portable layer confirming
    // no window, not from a missing frame.
    toolkit.frame = NativeHandle{0x4400001};
    toolkit.screen = {1366, 768};
    PortableNativeWindows portable;
    int renders = 0;
    WindowPlacement placement(
        portable, toolkit, HOST, [&] { ++renders; }, [] { return std::filesystem::path("x.ico"); });

    EXPECT_EQ(placement._main_window_hwnd(), 0u);
    EXPECT_EQ(placement._integrated_work_area(), (WorkArea{0, 0, 1366, 768}));
    placement._attach_to_owner_window();
    placement._ensure_main_window_maximized();
    placement._vrel_start_zoom_retries();
    toolkit.run_timers();
    EXPECT_TRUE(placement._apply_windows_program_icon(toolkit));
    placement._schedule_windows_program_icon(toolkit);

    // The first pair comes from maximizing, which falls back to the screen as geometry. The second
    // comes from the first zoom retry. The other three retries find the window zoomed and log
    // nothing, though all four ask for a redraw. Attaching the owner and applying the icon leave
    // no entry.
    EXPECT_EQ(log, (Calls{"toolkit.set_geometry(0, 0, 1366, 768)", "toolkit.update_idletasks()",
                          "toolkit.set_zoomed()", "toolkit.update_idletasks()"}));
    EXPECT_TRUE(placement.vrel_zoom_done());
    EXPECT_EQ(renders, 4);
    // The zoom timers have been run, and scheduling the icon has armed none of its own.
    EXPECT_TRUE(toolkit.timers.empty());
}

}  // namespace
}  // namespace lumivane
