# Install-time step of lumivane_install_man_page (cmake/InstallLayout.cmake): writes LUMIVANE_PAGE
# into LUMIVANE_PAGE_FOLDER below the prefix, its @LUMIVANE_BASE_DIR@ replaced by the installed base
# directory, each "-" written "\-" as man pages spell a path's hyphens.
set(base_dir "${CMAKE_INSTALL_PREFIX}/${LUMIVANE_BASEDIR}")
string(REPLACE "-" "\\-" base_dir "${base_dir}")
file(READ "${LUMIVANE_PAGE}" text)
string(REPLACE "@LUMIVANE_BASE_DIR@" "${base_dir}" text "${text}")
get_filename_component(name "${LUMIVANE_PAGE}" NAME)
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${LUMIVANE_PAGE_FOLDER}/${name}")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${text}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
