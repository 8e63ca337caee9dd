// Built on every system except Windows, where windows/windows_native_windows.cpp provides the factory.

#include "platform/native_windows.h"
#include "platform/portable_native_windows.h"

namespace lumivane {

NativeWindows& native_windows() {
    static PortableNativeWindows instance;
    return instance;
}

}  // namespace lumivane
