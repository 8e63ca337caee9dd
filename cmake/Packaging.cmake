# The Debian package: `cpack -G DEB` in the build folder makes lumivane_<version>_<arch>.deb from the
# install rules (cmake/InstallLayout.cmake), installed below /usr. Its dependencies are Debian's
# packages of the shared libraries that the programs link, found by dpkg-shlibdeps (dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumivane)
set(CPACK_PACKAGE_VENDOR "IN-VRELSOFT-TI")
set(CPACK_PACKAGE_CONTACT "IN-VRELSOFT-TI <lumivane@vrelsoft.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remove the noise from photos with a neural network")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumivane removes the noise from one photo at a time with a neural image-restoration network that \
runs locally through ONNX Runtime, which ships with it, as does its denoising network. The window \
compares photo and result, blends them by a strength slider and saves the result as PNG, JPEG or \
WebP; lumivane-denoise denoises many photos without a window. Nothing leaves the machine.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${LUMIVANE_HOMEPAGE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs without their debugging information, which a build with it would quadruple.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in the interface's languages, and the window on Wayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
include(CPack)
