// The native calls through the Windows API. Built only on Windows; the factory here replaces the
// portable one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/native_windows.h"
#include "platform/windows/wide_text.h"
#include "platform/windows_api_values.h"

namespace {

// The shared values, taken before <windows.h> turns their names into macros, to be checked below.
constexpr int kGaRoot = lumivane::GA_ROOT;
constexpr int kMonitorDefaultToPrimary = lumivane::MONITOR_DEFAULTTOPRIMARY;
constexpr int kMonitorDefaultToNearest = lumivane::MONITOR_DEFAULTTONEAREST;
constexpr int kSwHide = lumivane::SW_HIDE;
constexpr int kSwShow = lumivane::SW_SHOW;
constexpr int kSwRestore = lumivane::SW_RESTORE;
constexpr int kSwMaximize = lumivane::SW_MAXIMIZE;
constexpr int kGwlpHwndParent = lumivane::GWLP_HWNDPARENT;
constexpr unsigned kWmSetIcon = lumivane::WM_SETICON;
constexpr int kIconSmall = lumivane::ICON_SMALL;
constexpr int kIconBig = lumivane::ICON_BIG;
constexpr int kSmCxSmIcon = lumivane::SM_CXSMICON;
constexpr int kSmCxIcon = lumivane::SM_CXICON;
constexpr unsigned kImageIcon = lumivane::IMAGE_ICON;
constexpr unsigned kLrLoadFromFile = lumivane::LR_LOADFROMFILE;
// Not among the assertions below: the value goes straight to a function that is looked up at run
// time.
constexpr int kProcessPerMonitorDpiAware = lumivane::PROCESS_PER_MONITOR_DPI_AWARE;

}  // namespace

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The shell and COM declarations build on <windows.h>.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

// From here on the right-hand names are those of the Windows headers, so a shared value that
// differs from the system's stops the build instead of sending a wrong flag at run time.
static_assert(kGaRoot == GA_ROOT);
static_assert(kMonitorDefaultToPrimary == MONITOR_DEFAULTTOPRIMARY);
static_assert(kMonitorDefaultToNearest == MONITOR_DEFAULTTONEAREST);
static_assert(kSwHide == SW_HIDE);
static_assert(kSwShow == SW_SHOW);
static_assert(kSwRestore == SW_RESTORE);
static_assert(kSwMaximize == SW_MAXIMIZE);
static_assert(kGwlpHwndParent == GWLP_HWNDPARENT);
static_assert(kWmSetIcon == WM_SETICON);
static_assert(kIconSmall == ICON_SMALL);
static_assert(kIconBig == ICON_BIG);
static_assert(kSmCxSmIcon == SM_CXSMICON);
static_assert(kSmCxIcon == SM_CXICON);
static_assert(kImageIcon == IMAGE_ICON);
static_assert(kLrLoadFromFile == LR_LOADFROMFILE);

namespace lumivane {
namespace {

// FOLDERID_Pictures, spelled out so that no GUID library is needed at link time.
constexpr GUID kFolderIdPictures = {
    0x33E28130, 0x4E1E, 0x4676, {0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB}};

// Long-path aware systems allow paths of up to 32767 characters.
constexpr std::size_t MAX_EXECUTABLE_PATH = 32768;

using SetProcessDpiAwarenessFunction = HRESULT(WINAPI*)(int);

// Handle 0 becomes a null HWND. The step through uintptr_t fits the 64-bit number to the pointer's
// width in a 32-bit process.
HWND to_hwnd(NativeHandle handle) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

// A template because windows, monitors and images come back as different pointer types. A null
// handle gives 0, the interface's "none", so callers of this need no failure branch.
template <typename Handle>
NativeHandle from_handle(Handle handle) {
    return static_cast<NativeHandle>(reinterpret_cast<std::uintptr_t>(handle));
}

// LONG has 32 bits on Windows, so the casts lose nothing.
NativeRect from_rect(const RECT& rect) {
    return NativeRect{static_cast<std::int32_t>(rect.left), static_cast<std::int32_t>(rect.top),
                      static_cast<std::int32_t>(rect.right), static_cast<std::int32_t>(rect.bottom)};
}

// Holds no fields: each method converts its arguments, makes the call and maps a reported failure
// to 0, false or an empty optional where it has an answer to give. Callers reach it through
// native_windows(), as the class is local to this file.
class WindowsNativeWindows final : public NativeWindows {
  public:
    bool is_native() const override { return true; }

    bool is_window(NativeHandle window) override { return window != 0 && IsWindow(to_hwnd(window)) != FALSE; }

    NativeHandle get_ancestor(NativeHandle window, int flags) override {
        return from_handle(GetAncestor(to_hwnd(window), static_cast<UINT>(flags)));
    }

    // ShowWindow returns whether the window was visible before, not whether the call succeeded, so
    // there is no result to pass on.
    void show_window(NativeHandle window, int command) override { ShowWindow(to_hwnd(window), command); }

    bool is_zoomed(NativeHandle window) override { return IsZoomed(to_hwnd(window)) != FALSE; }

    bool is_iconic(NativeHandle window) override { return IsIconic(to_hwnd(window)) != FALSE; }

    std::optional<NativeRect> get_window_rect(NativeHandle window) override {
        RECT rect{};
        if (GetWindowRect(to_hwnd(window), &rect) == FALSE) {
            return std::nullopt;
        }
        return from_rect(rect);
    }

    // Window 0 arrives as a null HWND, which lies on no monitor, so the flags then decide the
    // answer.
    NativeHandle monitor_from_window(NativeHandle window, int flags) override {
        return from_handle(MonitorFromWindow(to_hwnd(window), static_cast<DWORD>(flags)));
    }

    std::optional<NativeRect> monitor_work_area(NativeHandle monitor) override {
        MONITORINFO info{};
        // GetMonitorInfoW reads the size to tell which structure it was given and fails when it is
        // not set.
        info.cbSize = sizeof(info);
        if (GetMonitorInfoW(reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(monitor)), &info) ==
            FALSE) {
            return std::nullopt;
        }
        // rcWork leaves out the taskbar, unlike rcMonitor, which covers the whole screen.
        return from_rect(info.rcWork);
    }

    void set_owner(NativeHandle window, NativeHandle owner) override {
        // The handle has to fit the attribute: LONG stays at 32 bits in a 64-bit process and would
        // cut the pointer. For a top-level window this attribute sets the owner, not a parent, and
        // owner 0 clears it.
        if constexpr (sizeof(void*) == sizeof(std::uint64_t)) {
            SetWindowLongPtrW(to_hwnd(window), GWLP_HWNDPARENT, static_cast<LONG_PTR>(owner));
        } else {
            SetWindowLongW(to_hwnd(window), GWLP_HWNDPARENT, static_cast<LONG>(owner));
        }
    }

    int system_metric(int index) override { return GetSystemMetrics(index); }

    NativeHandle load_icon_from_file(const std::filesystem::path& path, int size) override {
        const std::wstring text = path.wstring();
        // LR_LOADFROMFILE makes the second argument a file path, which is why the module is null.
        // The one size serves as both width and height.
        return from_handle(LoadImageW(nullptr, text.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
    }

    void send_set_icon(NativeHandle window, int kind, NativeHandle icon) override {
        // SendMessageW returns after the window has handled the message. The window goes on using
        // the icon handle, so the icon must not be destroyed while it is set.
        SendMessageW(to_hwnd(window), WM_SETICON, static_cast<WPARAM>(kind), static_cast<LPARAM>(icon));
    }

    void set_process_dpi_awareness() override {
        // Looked up at run time because older Windows versions lack the function, and a direct
        // import would keep the program from starting there. The library is left loaded.
        if (HMODULE shcore = LoadLibraryW(L"shcore.dll"); shcore != nullptr) {
            if (FARPROC entry = GetProcAddress(shcore, "SetProcessDpiAwareness"); entry != nullptr) {
                // A refusal (awareness already declared) is as good as success.
                const auto set_awareness =
                    reinterpret_cast<SetProcessDpiAwarenessFunction>(reinterpret_cast<void (*)()>(entry));
                set_awareness(kProcessPerMonitorDpiAware);
                // Returns whatever the answer was, so the older call below runs just when the
                // library or the function is missing.
                return;
            }
        }
        // This older call declares awareness of the system's DPI alone, not of each monitor's.
        SetProcessDPIAware();
    }

    void set_app_user_model_id(std::string_view id) override {
        // The widened string also supplies the terminator that the system call needs and a
        // string_view does not promise.
        const std::wstring wide = windows::widen_utf8(id);
        SetCurrentProcessExplicitAppUserModelID(wide.c_str());
    }

    std::optional<std::filesystem::path> pictures_known_folder() override {
        PWSTR text = nullptr;
        const HRESULT result = SHGetKnownFolderPath(kFolderIdPictures, 0, nullptr, &text);
        std::optional<std::filesystem::path> folder;
        if (result == S_OK && text != nullptr && text[0] != L'\0') {
            // The path takes its own copy, so the text can be freed below. On failure the pointer
            // may be null, which CoTaskMemFree accepts.
            folder = std::filesystem::path(text);
        }
        // The text is the caller's to free even when the call fails.
        CoTaskMemFree(text);
        return folder;
    }

    std::optional<std::uint16_t> user_default_ui_language() override {
        // This system call has no failure value, so the optional is filled on each call.
        return static_cast<std::uint16_t>(GetUserDefaultUILanguage());
    }

    std::optional<std::filesystem::path> executable_path() override {
        std::wstring buffer(MAX_PATH, L'\0');
        // A full buffer means a truncated path: grow it and ask again.
        while (buffer.size() <= MAX_EXECUTABLE_PATH) {
            const DWORD length =
                GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (length == 0) {
                return std::nullopt;
            }
            // The length leaves out the terminator and equals the buffer's size on truncation, so
            // it is smaller just when the whole path fits. Cutting the buffer to it keeps the
            // unused zero characters out of the path.
            if (length < buffer.size()) {
                buffer.resize(length);
                return std::filesystem::path(buffer);
            }
            buffer.resize(buffer.size() * 2);
        }
        return std::nullopt;
    }

    std::optional<std::vector<std::string>> command_line_arguments() override {
        int count = 0;
        LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
        // A null result means that the command line could not be split, which differs from an
        // empty list: that one says the program was started without arguments.
        if (arguments == nullptr) {
            return std::nullopt;
        }
        std::vector<std::string> result;
        // Index 0 holds the program name. For a command line of three parts count is 3 and the
        // result has two entries.
        for (int index = 1; index < count; ++index) {
            result.push_back(windows::narrow_utf8(arguments[index]));
        }
        // The pointers and their strings share one block, so a single call frees them all; it has
        // to come after the loop that copies the strings.
        LocalFree(arguments);
        return result;
    }
};

}  // namespace

// The instance is built on the first call, and the language makes that happen once even when
// threads race. The function stands outside the unnamed namespace so that other sources can link
// to it.
NativeWindows& native_windows() {
    static WindowsNativeWindows instance;
    return instance;
}

}  // namespace lumivane
