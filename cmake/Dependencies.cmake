# Third-party libraries. ONNX Runtime is header-only at build time: the program loads the
# library itself at run time (ORT_API_MANUAL_INIT), so it starts without it.
find_package(Threads REQUIRED)

if(LUMIVANE_CORE_ONLY)
    include(cmake/CoreOnlyDependencies.cmake)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips-cpp)
    # libvips reads EXIF with libexif; results that keep a photo's EXIF are edited with it too.
    pkg_check_modules(LIBEXIF REQUIRED IMPORTED_TARGET libexif)
    # The JPEG decoder that libvips uses, heard directly where libvips passes on only its first warning.
    find_package(JPEG REQUIRED)
    # The PNG encoder deflates itself, several pieces at once, with zlib and libdeflate.
    find_package(ZLIB REQUIRED)
    pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
    find_package(nlohmann_json 3.10 REQUIRED)
    find_package(fmt REQUIRED)
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
    # Qt Test only serves the tests.
    if(LUMIVANE_BUILD_TESTS)
        find_package(Qt6 REQUIRED COMPONENTS Test)
    endif()
endif()

if(NOT EXISTS "${LUMIVANE_ONNXRUNTIME_ROOT}/include/onnxruntime_cxx_api.h")
    message(FATAL_ERROR "ONNX Runtime headers not found under ${LUMIVANE_ONNXRUNTIME_ROOT}/include "
                        "(scripts/bootstrap.sh fetches them)")
endif()
add_library(lumivane_onnxruntime_api INTERFACE)
target_include_directories(lumivane_onnxruntime_api SYSTEM INTERFACE "${LUMIVANE_ONNXRUNTIME_ROOT}/include")
target_compile_definitions(lumivane_onnxruntime_api INTERFACE ORT_API_MANUAL_INIT)
if(MINGW)
    # The runtime's headers spell the calling convention the way only MSVC understands it, and use
    # an annotation of MSVC's that they define for no other compiler; MinGW's sal.h defines it.
    target_compile_definitions(lumivane_onnxruntime_api INTERFACE _stdcall=__stdcall)
    target_compile_options(lumivane_onnxruntime_api INTERFACE "SHELL:-include sal.h")
endif()
target_link_libraries(lumivane_onnxruntime_api INTERFACE ${CMAKE_DL_LIBS})

# The runtime files that go beside the programs: on Windows the runtime and DirectML, which the
# runtime loads for its DirectML provider.
if(WIN32)
    set(LUMIVANE_ORT_RUNTIME_FILES
        "${LUMIVANE_ONNXRUNTIME_ROOT}/lib/onnxruntime.dll" "${LUMIVANE_ONNXRUNTIME_ROOT}/lib/DirectML.dll")
else()
    set(LUMIVANE_ORT_RUNTIME_FILES "${LUMIVANE_ONNXRUNTIME_ROOT}/lib/libonnxruntime.so.1")
endif()
