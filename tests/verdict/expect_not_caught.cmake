# Runs a suite_verdict command whose run must be judged NOT as expected, and
# checks that the verdict says why. A self-test of the verdict runner: a
# runner that let the fault through, or failed for another reason (a crash,
# a bad command line), fails this test.
#
#   cmake -DREASONS="<reason>|<reason>..." -P expect_not_caught.cmake -- <suite_verdict> run ...
#
# Each reason must appear as a line of the runner's output.
set(_command "")
set(_after_separator OFF)
math(EXPR _last "${CMAKE_ARGC} - 1")
foreach(i RANGE 0 ${_last})
  if(_after_separator)
    list(APPEND _command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(_after_separator ON)
  endif()
endforeach()
if(NOT _command OR NOT DEFINED REASONS)
  message(FATAL_ERROR "usage: cmake -DREASONS=... -P expect_not_caught.cmake -- <command>")
endif()

execute_process(COMMAND ${_command} RESULT_VARIABLE _code OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
message("${_out}${_err}")
if(NOT _code EQUAL 1)
  message(FATAL_ERROR "the runner ended with ${_code}; a run judged NOT as expected ends with 1")
endif()
if(NOT _out MATCHES "NOT as expected")
  message(FATAL_ERROR "the runner did not judge the run NOT as expected")
endif()
string(REPLACE "|" ";" _reasons "${REASONS}")
set(_lines "\n${_out}")
foreach(_reason IN LISTS _reasons)
  string(FIND "${_lines}" "\n${_reason}\n" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "the runner did not say: ${_reason}")
  endif()
endforeach()
