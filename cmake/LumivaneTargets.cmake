# Helpers shared by every target of the project.

# The project's warnings. Third-party headers come through SYSTEM include folders (imported targets
# are SYSTEM by default), so only our own code is held to them.
function(lumivane_set_warnings target)
    if(MSVC)
        # The text tables are UTF-8 literals.
        target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
        if(LUMIVANE_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
            -Wnull-dereference -Wformat=2)
        if(LUMIVANE_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
    lumivane_set_sanitizers(${target})
endfunction()

# The sanitizers chosen by LUMIVANE_SANITIZE. Undefined behaviour stops the program, so a test fails.
function(lumivane_set_sanitizers target)
    if(NOT LUMIVANE_SANITIZE OR MSVC)
        return()
    endif()
    if(LUMIVANE_SANITIZE STREQUAL "address")
        set(flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    else()
        set(flags -fsanitize=thread)
    endif()
    target_compile_options(${target} PRIVATE ${flags} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE ${flags})
    # Every program carries the project's sanitizer options and suppressions, so a test program, and
    # each program it starts, reports the same way when run by hand.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
    endif()
endfunction()

# A static library made of every .cpp in one source folder (files ending in _main.cpp are programs,
# not library code), or of the files named by FILES (relative to the folder); EXCLUDE leaves files out.
# New files are picked up without editing any CMakeLists.txt.
function(lumivane_add_folder_library name folder)
    cmake_parse_arguments(ARG "" "" "DEPS;FILES;EXCLUDE" ${ARGN})
    if(ARG_FILES)
        list(TRANSFORM ARG_FILES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/" OUTPUT_VARIABLE sources)
    else()
        file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
    endif()
    list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${excluded}")
    endforeach()
    if(NOT sources)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    lumivane_set_warnings(${name})
endfunction()
