#pragma once
// The Windows API values that the window placement passes through NativeWindows. They are spelled
// out here so that code outside the Windows implementation never needs <windows.h>; the Windows
// implementation checks each one against the system headers at compile time.

namespace lumivane {

inline constexpr int GA_ROOT = 2;                        // GetAncestor: the top-level ancestor
inline constexpr int MONITOR_DEFAULTTOPRIMARY = 1;       // MonitorFromWindow without a reference window
inline constexpr int MONITOR_DEFAULTTONEAREST = 2;       // MonitorFromWindow with a reference window
inline constexpr int SW_HIDE = 0;                        // ShowWindow
inline constexpr int SW_SHOW = 5;                        // ShowWindow
inline constexpr int SW_RESTORE = 9;                     // ShowWindow
inline constexpr int SW_MAXIMIZE = 3;                    // ShowWindow
inline constexpr int GWLP_HWNDPARENT = -8;               // window attribute holding the owner window
inline constexpr unsigned WM_SETICON = 128;              // message that sets a window's icon
inline constexpr int ICON_SMALL = 0;                     // WM_SETICON kind
inline constexpr int ICON_BIG = 1;                       // WM_SETICON kind
inline constexpr int SM_CXSMICON = 49;                   // GetSystemMetrics: small icon width
inline constexpr int SM_CXICON = 11;                     // GetSystemMetrics: large icon width
inline constexpr unsigned IMAGE_ICON = 1;                // LoadImageW: image type
inline constexpr unsigned LR_LOADFROMFILE = 16;          // LoadImageW: load from a file path
inline constexpr int PROCESS_PER_MONITOR_DPI_AWARE = 2;  // SetProcessDpiAwareness

}  // namespace lumivane
