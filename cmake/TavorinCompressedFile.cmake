# cmake -DINPUT=... -DOUTPUT=...gz [-DFILTER=program] -P TavorinCompressedFile.cmake
# Writes INPUT (passed through FILTER first, when given) to OUTPUT compressed as Debian wants
# it: gzip -9 without a name or time stamp, so that the same input gives the same bytes.
if(FILTER)
    execute_process(COMMAND ${FILTER} INPUT_FILE ${INPUT} OUTPUT_VARIABLE text
        RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${FILTER} failed on ${INPUT}: ${errors}")
    endif()
    set(INPUT ${OUTPUT}.tmp)
    file(WRITE ${INPUT} "${text}")
endif()
execute_process(COMMAND gzip -9 -n -c INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${INPUT}")
endif()
if(FILTER)
    file(REMOVE ${INPUT})
endif()
