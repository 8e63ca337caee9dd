#include "imaging/vips_support.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "imaging/image_io.h"

namespace lumivane {

namespace {

void discard_library_warning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

std::string library_error_text(const vips::VError& error) {
    std::string text = error.what();
    std::ranges::replace(text, '\n', ' ');
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

void initialise_image_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("lumivane") != 0) {
            const std::string reason = vips_error_buffer();
            vips_error_clear();
            throw std::runtime_error("cannot start the image library: " + reason);
        }
        // Photos pass through once; cached operations would only pin their buffers in memory.
        vips_cache_set_max(0);
        // Decoder warnings become errors through fail_on; their text has no reader on the console.
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, discard_library_warning, nullptr);
    });
}

}  // namespace lumivane
