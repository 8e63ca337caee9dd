# The installation: the desktop entry, AppStream metadata, man pages and shell completion are
# checked with the desktop's own tools, and the install rules and the Debian package are tried out
# (label "install"). Included from tests/CMakeLists.txt where the project installs.

# The desktop entry and the completion against the program's tables and command lines.
lumivane_add_test_folder(install "lumivane_imaging;lumivane_shell_core;lumivane_cli")
target_compile_definitions(install_tests PRIVATE LUMIVANE_APP_ID="${LUMIVANE_APP_ID}")

set(install_test_dir ${CMAKE_CURRENT_SOURCE_DIR}/install)
# A tool that prints anything about a file fails the test: desktop-file-validate ends with status 0
# on mere warnings, and man --warnings always does.
set(silent_check ${install_test_dir}/silent_check.sh)

find_program(desktop_file_validate desktop-file-validate)
if(desktop_file_validate)
    add_test(NAME install_desktop_entry_valid COMMAND ${silent_check} ${desktop_file_validate} ${LUMIVANE_DESKTOP_FILE})
else()
    message(STATUS "desktop-file-validate not found (Debian: desktop-file-utils): the desktop entry is not checked")
endif()

find_program(appstreamcli appstreamcli)
if(appstreamcli)
    add_test(NAME install_appstream_metainfo_valid COMMAND ${appstreamcli} validate --no-net ${LUMIVANE_METAINFO_FILE})
else()
    message(STATUS "appstreamcli not found (Debian: appstream): the AppStream metadata is not checked")
endif()

find_program(man_program man)
if(man_program AND TARGET lumivane_man_pages)
    foreach(page IN LISTS LUMIVANE_MAN_PAGES)
        get_filename_component(name ${page} NAME_WE)
        add_test(NAME install_man_page_${name} COMMAND ${silent_check} ${man_program} --warnings -l ${page})
    endforeach()
    add_dependencies(install_tests lumivane_man_pages)
endif()

add_test(NAME install_bash_completion
    COMMAND ${install_test_dir}/completion_test.sh ${PROJECT_SOURCE_DIR}/resources/linux/lumivane-denoise.bash-completion)

# The package is made from an ordinary build; a sanitizer build's would only repeat it, more slowly.
find_program(dpkg_shlibdeps dpkg-shlibdeps)
if(dpkg_shlibdeps AND TARGET lumivane_man_pages AND NOT LUMIVANE_SANITIZE)
    add_test(NAME install_and_package
        COMMAND ${install_test_dir}/package_test.sh ${CMAKE_BINARY_DIR}
                ${PROJECT_SOURCE_DIR}/tests/data/imaging_resize_40x30_to_93x70.png ${PROJECT_VERSION} ${LUMIVANE_APP_ID})
    # Packing and compressing takes a while on a busy machine.
    set_tests_properties(install_and_package PROPERTIES TIMEOUT 1800)
else()
    message(STATUS "dpkg-shlibdeps (Debian: dpkg-dev) or help2man not found: the package is not tried")
endif()

get_property(install_script_tests DIRECTORY PROPERTY TESTS)
list(FILTER install_script_tests INCLUDE REGEX "^install_")
set_tests_properties(${install_script_tests} PROPERTIES LABELS install SKIP_RETURN_CODE 77)
