# The built tool reads its command line by the grammar's reading rules, seen
# from outside: the exit code, the streams and what a poll leaves on disk.
# Runs without the suite, in a scratch home of its own.
#
#   cmake -DKELO=<tool> -DSCRATCH=<empty directory to use> -P reading_rules_test.cmake

if(NOT KELO OR NOT SCRATCH)
  message(FATAL_ERROR "usage: cmake -DKELO=<tool> -DSCRATCH=<dir> -P reading_rules_test.cmake")
endif()

set(_failures 0)
set(_perches ${SCRATCH}/.zib/keloery)

# run(<name> <expected exit code> <text stdout or stderr must hold> <args...>)
# Sets RUN_NAME for the checks that follow. Each run starts with no perch.
function(run name code expected_text)
  file(REMOVE_RECURSE ${SCRATCH})
  file(MAKE_DIRECTORY ${SCRATCH})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HOME=${SCRATCH} USERPROFILE=${SCRATCH} ZIB_HOME=${SCRATCH}/.zib
            ZIB_TRAMPOLINE_GUARD=1 ${KELO} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 10)
  set(RUN_NAME ${name} PARENT_SCOPE)
  if(NOT rc STREQUAL code)
    message(SEND_ERROR "${name}: exit ${rc}, expected ${code}\nstdout: ${out}\nstderr: ${err}")
    math(EXPR _failures "${_failures} + 1")
  endif()
  string(FIND "${out}${err}" "${expected_text}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${name}: no '${expected_text}' in the output\nstdout: ${out}\nstderr: ${err}")
    math(EXPR _failures "${_failures} + 1")
  endif()
  set(_failures ${_failures} PARENT_SCOPE)
endfunction()

# expect_record(<perch relative to keloery> <text the record must hold>)
function(expect_record perch text)
  set(record ${_perches}/${perch}/info.json)
  if(NOT EXISTS ${record})
    message(SEND_ERROR "${RUN_NAME}: no ${perch}/info.json")
    math(EXPR _failures "${_failures} + 1")
  else()
    file(READ ${record} json)
    string(FIND "${json}" "${text}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${RUN_NAME}: ${perch}/info.json lacks ${text}: ${json}")
      math(EXPR _failures "${_failures} + 1")
    endif()
  endif()
  set(_failures ${_failures} PARENT_SCOPE)
endfunction()

function(expect_no_perch)
  if(EXISTS ${_perches})
    file(GLOB_RECURSE left RELATIVE ${_perches} ${_perches}/*)
    message(SEND_ERROR "${RUN_NAME}: a refused command line wrote perches: ${left}")
    math(EXPR _failures "${_failures} + 1")
  endif()
  set(_failures ${_failures} PARENT_SCOPE)
endfunction()

# `--session-id=` is the empty id: the next option keeps its meaning, so the
# poll pulses after one second instead of waiting with a wrong record.
run(empty_session_id 0 PULSE_TRIGGER poll abc --session-id= --pulse-interval 1)
expect_record(abc "\"mode\":\"listen\"")
expect_record(abc "\"session_id\":\"\"")

# `--parent=` is the empty parent, which no perch can have.
run(empty_parent 64 "" poll abc --parent= --pulse-interval 1)
expect_no_perch()

# A flag takes no value.
run(flag_with_value 64 "a flag takes no value" poll abc --once=true --pulse-interval 1)
expect_no_perch()

# A word like a negative number is an option, not an id.
run(negative_number_id 64 "not expected: -5" poll -5 --pulse-interval 1)
expect_no_perch()

# After "--" it is a value again (and then a valid id).
run(id_after_double_dash 0 PULSE_TRIGGER poll --pulse-interval 1 -- -5)
expect_record(-5 "\"kelo_id\":\"-5\"")

file(REMOVE_RECURSE ${SCRATCH})
if(_failures GREATER 0)
  message(FATAL_ERROR "${_failures} check(s) failed")
endif()
