# What keeps a CTest run of the suite from passing with nothing tested: a
# suite not built yet, or a build folder of several configurations run
# without -C, where the canary cannot run. Each shows as a failing test of
# the suite's label that says what to do. Included by this folder's
# CMakeLists.txt after the suite's tests are declared.
set(_guard_base ${CMAKE_CURRENT_BINARY_DIR}/suite_guard)
set(_refuse ${CMAKE_CURRENT_LIST_DIR}/refuse_run.cmake)
string(CONCAT _guard_content
  "if(NOT EXISTS [==[$<TARGET_FILE:handoff_integration>]==])\n"
  "  add_test(suite.not_built [==[${CMAKE_COMMAND}]==]\n"
  "    [==[-DWHY=the suite is not built ($<TARGET_FILE:handoff_integration> is missing): "
  "build it first (cmake --build ${CMAKE_BINARY_DIR} --target suite, "
  "or the whole build), then run ctest again]==]\n"
  "    -P [==[${_refuse}]==])\n"
  "  set_tests_properties(suite.not_built PROPERTIES LABELS suite)\n"
  "endif()\n")
get_property(_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(_multi_config)
  foreach(_config ${CMAKE_CONFIGURATION_TYPES})
    file(GENERATE OUTPUT ${_guard_base}-${_config}.cmake CONTENT "${_guard_content}"
         CONDITION $<CONFIG:${_config}>)
  endforeach()
  string(CONCAT _top
    "if(NOT CTEST_CONFIGURATION_TYPE)\n"
    "  add_test(suite.no_configuration [==[${CMAKE_COMMAND}]==]\n"
    "    [==[-DWHY=this build folder holds several configurations and ctest was given none, so "
    "the canary cannot run: run ctest -C <configuration> (one that is built, e.g. -C "
    "RelWithDebInfo)]==]\n"
    "    -P [==[${_refuse}]==])\n"
    "  set_tests_properties(suite.no_configuration PROPERTIES LABELS suite)\n"
    "else()\n"
    "  include(\"${_guard_base}-\${CTEST_CONFIGURATION_TYPE}.cmake\" OPTIONAL)\n"
    "endif()\n")
  file(WRITE ${_guard_base}.cmake "${_top}")
else()
  file(GENERATE OUTPUT ${_guard_base}-generated.cmake CONTENT "${_guard_content}")
  file(WRITE ${_guard_base}.cmake "include([==[${_guard_base}-generated.cmake]==])\n")
endif()
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_guard_base}.cmake)
