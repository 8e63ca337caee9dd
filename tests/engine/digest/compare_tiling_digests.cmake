# Runs the Linux build's tiling_digest and the Windows build's under Wine on the same models and
# fails unless both print the same lines.
#
#   cmake -D LINUX_PROGRAM=... -D LINUX_RUNTIME=... -D WINDOWS_PROGRAM=... -D WINDOWS_RUNTIME=...
#         -D WINE_RUNNER="run_under_wine.sh;PREFIX" -D MODELS="a.onnx;b.onnx" -P compare_tiling_digests.cmake

set(windows_models)
foreach(model IN LISTS MODELS)
    list(APPEND windows_models "Z:${model}")
endforeach()

execute_process(COMMAND ${LINUX_PROGRAM} ${LINUX_RUNTIME} ${MODELS}
                RESULT_VARIABLE linux_status OUTPUT_VARIABLE linux_lines ERROR_VARIABLE linux_errors)
execute_process(COMMAND ${WINE_RUNNER} ${WINDOWS_PROGRAM} Z:${WINDOWS_RUNTIME} ${windows_models}
                RESULT_VARIABLE windows_status OUTPUT_VARIABLE windows_lines ERROR_VARIABLE windows_errors)
# The Windows program writes its lines through the console in text mode.
string(REPLACE "\r\n" "\n" windows_lines "${windows_lines}")

message("Linux build:\n${linux_lines}${linux_errors}")
message("Windows build under Wine:\n${windows_lines}${windows_errors}")
if(NOT linux_status EQUAL 0 OR NOT windows_status EQUAL 0)
    message(FATAL_ERROR "a digest run failed (Linux: ${linux_status}, Windows: ${windows_status})")
endif()
if(linux_lines STREQUAL "")
    message(FATAL_ERROR "no digests")
endif()
if(NOT linux_lines STREQUAL windows_lines)
    message(FATAL_ERROR "the tiling results differ between the Linux and the Windows build")
endif()
