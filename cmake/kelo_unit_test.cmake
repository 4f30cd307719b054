# kelo_add_unit_test(<name> SOURCES <file>... [LIBS <lib>...]
#                    [DEFINITIONS <definition>...] [DEPENDS <target>...]
#                    [PROPERTIES <property> <value>...] [TEST_FILTER <filter>])
# A GoogleTest program <name>, linked with LIBS (GoogleTest's main is the
# caller's to name), whose tests CTest finds by listing them. DEFINITIONS
# are its compile definitions, DEPENDS the targets it runs and so needs
# built first. The tests carry PROPERTIES, or "LABELS unit TIMEOUT 60"
# when none are given; TEST_FILTER (a --gtest_filter pattern) leaves out
# the tests it excludes.
function(kelo_add_unit_test name)
  cmake_parse_arguments(PARSE_ARGV 1 _test "" "TEST_FILTER" "SOURCES;LIBS;DEFINITIONS;DEPENDS;PROPERTIES")
  if(_test_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kelo_add_unit_test(${name}): unknown arguments ${_test_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT _test_SOURCES)
    message(FATAL_ERROR "kelo_add_unit_test(${name}): no SOURCES")
  endif()
  if(NOT _test_PROPERTIES)
    set(_test_PROPERTIES LABELS unit TIMEOUT 60)
  endif()
  add_executable(${name} ${_test_SOURCES})
  # A few test files per compile: GoogleTest is parsed, and its templates
  # compiled, once per batch.
  kelo_unity_build(${name})
  target_link_libraries(${name} PRIVATE ${_test_LIBS})
  if(_test_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${_test_DEFINITIONS})
  endif()
  if(_test_DEPENDS)
    add_dependencies(${name} ${_test_DEPENDS})
  endif()
  set(_filter)
  if(_test_TEST_FILTER)
    set(_filter TEST_FILTER "${_test_TEST_FILTER}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 ${_filter} PROPERTIES ${_test_PROPERTIES})
endfunction()
