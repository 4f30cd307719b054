# cmake -DSUITE=<handoff_integration> -P option_refused_test.cmake
# Each row: a variable set to a value the suite does not know. The suite
# must exit 2 with exactly its message on standard error and run no case.
set(_rows
  "KELO_SUITE_RUN_LIMIT|5s|KELO_SUITE_RUN_LIMIT must be a whole number of seconds up to 86400 (0: no ceiling), got '5s'"
  "KELO_SUITE_KEEP|true|KELO_SUITE_KEEP must be 1 (on), or 0 or empty (off), got 'true'"
  "KELO_SUITE_IN_PROCESS|yes|KELO_SUITE_IN_PROCESS must be 1 (on), or 0 or empty (off), got 'yes'"
)
foreach(_row IN LISTS _rows)
  string(REPLACE "|" ";" _row "${_row}")
  list(GET _row 0 _name)
  list(GET _row 1 _value)
  list(GET _row 2 _message)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "${_name}=${_value}" ${SUITE}
    RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _status EQUAL 2)
    message(FATAL_ERROR "${_name}=${_value}: expected exit status 2, got ${_status}\n${_out}${_err}")
  endif()
  if(NOT _err STREQUAL "handoff_integration: ${_message}\n")
    message(FATAL_ERROR "${_name}=${_value}: expected on standard error\n"
      "handoff_integration: ${_message}\ngot\n${_err}")
  endif()
  if(NOT _out STREQUAL "")
    message(FATAL_ERROR "${_name}=${_value}: expected nothing on standard output, got\n${_out}")
  endif()
endforeach()
