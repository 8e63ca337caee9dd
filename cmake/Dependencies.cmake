# Third-party libraries. ONNX Runtime is header-only at build time: the program loads the
# library itself at run time (ORT_API_MANUAL_INIT), so it starts without it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips-cpp)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(fmt REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)

if(NOT EXISTS "${LUMIVANE_ONNXRUNTIME_ROOT}/include/onnxruntime_cxx_api.h")
    message(FATAL_ERROR "ONNX Runtime headers not found under ${LUMIVANE_ONNXRUNTIME_ROOT}/include "
                        "(scripts/bootstrap.sh fetches them)")
endif()
add_library(lumivane_onnxruntime_api INTERFACE)
target_include_directories(lumivane_onnxruntime_api SYSTEM INTERFACE "${LUMIVANE_ONNXRUNTIME_ROOT}/include")
target_compile_definitions(lumivane_onnxruntime_api INTERFACE ORT_API_MANUAL_INIT)
target_link_libraries(lumivane_onnxruntime_api INTERFACE ${CMAKE_DL_LIBS})

if(WIN32)
    set(LUMIVANE_ORT_RUNTIME_FILE "${LUMIVANE_ONNXRUNTIME_ROOT}/lib/onnxruntime.dll")
else()
    set(LUMIVANE_ORT_RUNTIME_FILE "${LUMIVANE_ONNXRUNTIME_ROOT}/lib/libonnxruntime.so.1")
endif()
