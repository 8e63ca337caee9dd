# Copies SOURCE to TARGET after checking its SHA-256 against the first word of CHECKSUM_FILE (the
# format of sha256sum), so a damaged or unintended file never ships.
#   cmake -DSOURCE=... -DTARGET=... -DCHECKSUM_FILE=... -P CopyVerified.cmake
file(READ "${CHECKSUM_FILE}" pinned)
string(REGEX MATCH "^[0-9a-f]+" pinned "${pinned}")
file(SHA256 "${SOURCE}" actual)
if(NOT actual STREQUAL pinned)
    message(FATAL_ERROR "${SOURCE}: SHA-256 ${actual} differs from ${pinned} pinned in ${CHECKSUM_FILE}")
endif()
get_filename_component(target_folder "${TARGET}" DIRECTORY)
file(MAKE_DIRECTORY "${target_folder}")
file(COPY_FILE "${SOURCE}" "${TARGET}" ONLY_IF_DIFFERENT)
