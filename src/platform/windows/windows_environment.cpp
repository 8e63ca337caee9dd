// The environment read in UTF-16 through the C runtime's wide copy of it. Built only on Windows.

#include <cstdlib>

#include "platform/process_environment.h"
#include "platform/windows/wide_text.h"

namespace lumivane {

std::optional<std::string> environment_variable(std::string_view name) {
    const std::wstring wide_name = windows::widen_utf8(name);
    const wchar_t* value = _wgetenv(wide_name.c_str());
    if (value == nullptr || *value == L'\0') {
        return std::nullopt;
    }
    return windows::narrow_utf8(value);
}

void set_environment_variable(std::string_view name, std::string_view value) {
    // The C runtime's copy and the process's own block both change, so DLLs that read either see it.
    _wputenv_s(windows::widen_utf8(name).c_str(), windows::widen_utf8(value).c_str());
}

}  // namespace lumivane
