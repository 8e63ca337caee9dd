# Where `cmake --install` and the Debian package put Lumivane on a Linux desktop. The programs keep
# the rule that the runtime base directory holds their files: both programs, the ONNX Runtime library,
# the catalogs, flags, logo, icon, help pages and the shipped network live together in
# <prefix>/lib/lumivane, and <prefix>/bin holds links to the programs (the base directory is found
# through the link). The desktop entry, AppStream metadata, icons, man pages and shell completion go
# where the desktop looks for them. A build for another system (LUMIVANE_CORE_ONLY) installs nothing.
# The application's id on the desktop: the name of its desktop entry, AppStream metadata and icons.
set(LUMIVANE_APP_ID "com.vrelsoft.Lumivane")
if(NOT UNIX OR APPLE OR LUMIVANE_CORE_ONLY)
    set(LUMIVANE_INSTALL OFF)
    return()
endif()
set(LUMIVANE_INSTALL ON)
include(GNUInstallDirs)

set(LUMIVANE_INSTALL_BASEDIR "lib/lumivane" CACHE STRING
    "Folder below the prefix that holds the programs and everything they read beside themselves")
set(LUMIVANE_HOMEPAGE_URL "https://vrelsoft.com/lumivane" CACHE STRING
    "The project's web page; the AppStream metadata's screenshots lie below it in screenshots/")

# Installs a man page that names the base directory as @LUMIVANE_BASE_DIR@ with the base directory
# of this installation in its place (known only when installing: `cmake --install --prefix`, cpack).
function(lumivane_install_man_page page)
    install(CODE "set(LUMIVANE_PAGE \"${page}\")
                  set(LUMIVANE_PAGE_FOLDER \"${CMAKE_INSTALL_MANDIR}/man1\")
                  set(LUMIVANE_BASEDIR \"${LUMIVANE_INSTALL_BASEDIR}\")
                  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallManPage.cmake\")")
endfunction()
