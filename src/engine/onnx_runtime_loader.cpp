#include "engine/onnx_runtime_loader.h"

#include <onnxruntime_cxx_api.h>

#include <atomic>
#include <mutex>

#include "platform/process_environment.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace lumivane {
namespace {

using GetApiBaseFunction = const OrtApiBase*(ORT_API_CALL*)();

std::atomic<bool> runtime_loaded{false};
std::once_flag load_once;

#ifdef _WIN32
constexpr const char* LIBRARY_NAME = "onnxruntime.dll";

GetApiBaseFunction find_entry(const std::filesystem::path& library) {
    // LOAD_WITH_ALTERED_SEARCH_PATH lets the runtime find its own companion DLLs beside it.
    HMODULE module = library.has_parent_path()
                         ? LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                         : LoadLibraryW(library.c_str());
    if (module == nullptr) {
        return nullptr;
    }
    // Through a function type without parameters, which every function pointer converts to cleanly.
    auto entry = reinterpret_cast<GetApiBaseFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "OrtGetApiBase")));
    if (entry == nullptr) {
        FreeLibrary(module);
    }
    return entry;
}
#else
constexpr const char* LIBRARY_NAME = "libonnxruntime.so.1";

GetApiBaseFunction find_entry(const std::filesystem::path& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return nullptr;
    }
    auto entry = reinterpret_cast<GetApiBaseFunction>(dlsym(handle, "OrtGetApiBase"));
    if (entry == nullptr) {
        dlclose(handle);
    }
    return entry;
}
#endif

// The first candidate whose library offers the API version these headers were written for.
const OrtApi* load_api(const std::filesystem::path& base_directory) {
    const std::filesystem::path candidates[] = {base_directory / LIBRARY_NAME,
                                                std::filesystem::path(LIBRARY_NAME)};
    for (const auto& candidate : candidates) {
        if (candidate.has_parent_path() && !std::filesystem::exists(candidate)) {
            continue;
        }
        GetApiBaseFunction entry = find_entry(candidate);
        if (entry == nullptr) {
            continue;
        }
        const OrtApiBase* base = entry();
        const OrtApi* api = base != nullptr ? base->GetApi(ORT_API_VERSION) : nullptr;
        if (api != nullptr) {
            return api;
        }
    }
    return nullptr;
}

}  // namespace

bool load_onnx_runtime(const std::filesystem::path& base_directory) {
    std::call_once(load_once, [&] {
        // Some builds of the runtime carry a usage-data client that starts with the library: it keeps
        // an event database and a device id under the home folder, a log file in the temporary folder,
        // and sends the events to its maker. Lumivane runs locally: the client reads this variable
        // when the library starts, so it is set before, whatever the environment held.
        set_environment_variable("ORT_DISABLE_TELEMETRY", "1");
        try {
            const OrtApi* api = load_api(base_directory);
            if (api != nullptr) {
                Ort::InitApi(api);
                runtime_loaded = true;
            }
        } catch (const std::exception&) {
            // Examining a path can throw, and this call never does: such a path counts like a
            // missing library.
        }
    });
    return runtime_loaded;
}

bool denoising_runtime_available() {
    return runtime_loaded;
}

const char* onnx_runtime_library_name() {
    return LIBRARY_NAME;
}

}  // namespace lumivane
