# A Windows build made on Linux runs its programs (test discovery and the tests) under Wine, in a
# Wine prefix of its own inside the build folder.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX))
    return()
endif()

set(LUMIVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/run_under_wine.sh ${LUMIVANE_WINE_PREFIX})
endif()

# Linux paths handed to the Windows programs: Wine shows the whole Linux file tree as drive Z:.
function(lumivane_windows_path output path)
    set(${output} "Z:${path}" PARENT_SCOPE)
endfunction()
