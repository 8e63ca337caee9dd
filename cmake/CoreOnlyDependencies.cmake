# The libraries of a core-only build (no Qt, no libvips), as in the Windows cross build: the JSON
# reader and fmt header-only from the build machine's headers, GoogleTest built from its sources with
# the same compiler as the code under test.
set(LUMIVANE_HOST_INCLUDE_DIR "/usr/include" CACHE PATH "Folder holding nlohmann/json.hpp and fmt/format.h")
set(LUMIVANE_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest's sources")

foreach(header nlohmann/json.hpp fmt/format.h)
    if(NOT EXISTS "${LUMIVANE_HOST_INCLUDE_DIR}/${header}")
        message(FATAL_ERROR "${header} not found under ${LUMIVANE_HOST_INCLUDE_DIR} "
                            "(Debian: nlohmann-json3-dev libfmt-dev)")
    endif()
endforeach()

# Only these two folders of the build machine's headers are seen, never its C library's headers.
set(header_only_dir ${CMAKE_BINARY_DIR}/header-only-libraries)
file(MAKE_DIRECTORY ${header_only_dir})
foreach(folder nlohmann fmt)
    file(CREATE_LINK "${LUMIVANE_HOST_INCLUDE_DIR}/${folder}" "${header_only_dir}/${folder}" SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${header_only_dir})

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${header_only_dir})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

if(LUMIVANE_BUILD_TESTS)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    # Its targets come with the GTest:: names that the tests link.
    add_subdirectory(${LUMIVANE_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
