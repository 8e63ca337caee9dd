# Writes the man page of one program with help2man, from its --help and --version and the sections of
# an include file (its [NAME] among them). The model folder shows as "$APPDATA/..." (the program's
# help names it from APPDATA) and the build's program folder as @LUMIVANE_BASE_DIR@, which installing
# replaces by the installed base directory (cmake/InstallManPage.cmake).
#   cmake -DHELP2MAN=... -DPROGRAM=... -DINCLUDE=... -DBIN_DIR=... -DOUTPUT=... -P MakeManPage.cmake
get_filename_component(name "${PROGRAM}" NAME)
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
# help2man reads the help through help_for_man.sh, which shapes it for help2man.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "APPDATA=$APPDATA" ORT_DISABLE_TELEMETRY=1 "LUMIVANE_MAN_PROGRAM=${PROGRAM}"
            "LUMIVANE_MAN_BIN_DIR=${BIN_DIR}" "LUMIVANE_MAN_SCRATCH=${OUTPUT}.help"
            "${HELP2MAN}" --no-info --section=1 "--include=${INCLUDE}" "--output=${OUTPUT}"
            "${CMAKE_CURRENT_LIST_DIR}/help_for_man.sh"
    RESULT_VARIABLE status)
file(REMOVE "${OUTPUT}.help")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man failed for ${name} (${status})")
endif()
