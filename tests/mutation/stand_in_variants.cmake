# add_stand_in_variants(<table> <target-prefix> <names-var>)
#
# Builds stand-in tools that differ from the shipped one by text edits, one
# per variant the table lists, each with a suite that drives it. The fault
# catalogue (catalogue.tsv) and the builds kelo_compare is tested against
# (tests/compare/variants.tsv) are such tables.
#
# Columns, tab-separated: variant, what it changes, cases (comma-separated),
# file under kelo/, text to find, replacement. A variant with several edits
# repeats its name on further rows whose second and third columns are "-".
# In the find and replacement texts <nl> stands for a line break and <tab>
# for a tab; everything else is literal. Each text must occur exactly once.
#
# Edits apply to copies of the sources when CMake configures; the shipped
# sources carry no switch for them. Only the edited files are compiled
# again: they come before the tool's library on the link line, so the linker
# takes the variant's definitions and leaves the originals in the archive.
#
# For variant <name> this makes the target <target-prefix><name>, a binary
# named kelo in <current binary dir>/<name>/bin, and the suite
# suite_vs_<target-prefix without "kelo_"><name> (add_handoff_suite). It
# sets <names-var> to the names in table order and <names-var>_<name> to
# each one's cases column, in the caller's scope.
# Measured on the catalogue's 49 compiles: 159 s of processor time without
# it, 108 s with it. ccache caches a compile that uses it only when told to
# be sloppy about it (CCACHE_SLOPPINESS=pch_defines,time_macros, as
# scripts/run-tests.sh sets); otherwise those compiles simply run.
option(KELO_VARIANT_PCH "Precompile the headers of the stand-in's variants" ON)

# What every variant's own files, and the shared entry point, compile with.
function(kelo_variant_flags target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/kelo)
  # An edit may well leave a parameter unused; that is the point, not an error.
  set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  # Line tables are all the debug information a variant needs (a crash
  # still shows file and line), at two thirds of the compile time of the
  # full debug information of its many copies of the tool's larger files.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
  endif()
endfunction()

function(add_stand_in_variants table target_prefix names_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(READ ${table} _text)
  string(REPLACE ";" "<semicolon>" _text "${_text}")
  string(REPLACE "\n" ";" _rows "${_text}")
  get_filename_component(_table_name ${table} NAME)

  set(_names "")
  set(_row_number 0)
  foreach(row IN LISTS _rows)
    math(EXPR _row_number "${_row_number} + 1")
    if(row STREQUAL "" OR row MATCHES "^#")
      continue()
    endif()
    string(REPLACE "\t" ";" fields "${row}")
    list(LENGTH fields n)
    if(NOT n EQUAL 6)
      message(FATAL_ERROR "${_table_name} line ${_row_number}: expected 6 tab-separated columns, found ${n}")
    endif()
    list(GET fields 0 name)
    list(GET fields 2 cases)
    list(GET fields 3 file)
    list(GET fields 4 find)
    list(GET fields 5 replace)
    foreach(var find replace)
      string(REPLACE "<semicolon>" ";" ${var} "${${var}}")
      string(REPLACE "<nl>" "\n" ${var} "${${var}}")
      string(REPLACE "<tab>" "\t" ${var} "${${var}}")
    endforeach()
    if(NOT file MATCHES "\\.cc$")
      message(FATAL_ERROR "${_table_name} line ${_row_number}: only .cc files can be edited, not ${file}")
    endif()

    if(NOT name IN_LIST _names)
      list(APPEND _names ${name})
      set(_cases_${name} "${cases}")
      set(_files_${name} "")
    endif()

    # Edits of one file build on each other.
    if(file IN_LIST _files_${name})
      set(_content "${_content_${name}_${file}}")
    else()
      list(APPEND _files_${name} ${file})
      set(_original ${PROJECT_SOURCE_DIR}/kelo/${file})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_original})
      file(READ ${_original} _content)
    endif()
    string(FIND "${_content}" "${find}" _at)
    if(_at EQUAL -1)
      message(FATAL_ERROR "${_table_name} line ${_row_number}: ${name}: text not found in kelo/${file}: ${find}")
    endif()
    string(REPLACE "${find}" "${replace}" _edited "${_content}")
    string(LENGTH "${_content}" _before)
    string(REPLACE "${find}" "" _without "${_content}")
    string(LENGTH "${_without}" _after)
    string(LENGTH "${find}" _len)
    math(EXPR _count "(${_before} - ${_after}) / ${_len}")
    if(NOT _count EQUAL 1)
      message(FATAL_ERROR "${_table_name} line ${_row_number}: ${name}: text occurs ${_count} times in kelo/${file}; make it unique")
    endif()
    set(_content_${name}_${file} "${_edited}")
  endforeach()

  # The tool's entry point, compiled once for every variant that leaves it
  # alone. It also makes the precompiled header every variant's edited
  # files use: the standard headers and nlohmann/json the tool's files
  # include, which take most of the compile time of each of the many
  # copies of a file (cmd_poll.cc alone has 19). So it is compiled exactly
  # as the variants are (kelo_variant_flags).
  if(NOT TARGET kelo_stand_in_main)
    add_library(kelo_stand_in_main OBJECT ${PROJECT_SOURCE_DIR}/kelo/main.cc)
    target_link_libraries(kelo_stand_in_main PRIVATE kelo_core kelo_cli)
    kelo_variant_flags(kelo_stand_in_main)
    if(KELO_VARIANT_PCH)
      target_precompile_headers(kelo_stand_in_main PRIVATE
        <algorithm> <chrono> <cstdint> <filesystem> <fstream> <nlohmann/json.hpp> <optional>
        <sstream> <string> <string_view> <system_error> <variant> <vector>)
    endif()
  endif()

  string(REGEX REPLACE "^kelo_" "" _suite_prefix "${target_prefix}")
  foreach(name IN LISTS _names)
    set(_sources "")
    foreach(file IN LISTS _files_${name})
      set(_copy ${CMAKE_CURRENT_BINARY_DIR}/${name}/${file})
      file(WRITE ${_copy}.tmp "${_content_${name}_${file}}")
      file(COPY_FILE ${_copy}.tmp ${_copy} ONLY_IF_DIFFERENT)
      file(REMOVE ${_copy}.tmp)
      list(APPEND _sources ${_copy})
    endforeach()
    if(NOT "main.cc" IN_LIST _files_${name})
      list(APPEND _sources $<TARGET_OBJECTS:kelo_stand_in_main>)
    endif()
    set(_target ${target_prefix}${name})
    add_executable(${_target} ${_sources})
    set_target_properties(${_target} PROPERTIES
      OUTPUT_NAME kelo RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}/bin)
    kelo_variant_flags(${_target})
    target_link_libraries(${_target} PRIVATE kelo_core kelo_cli)
    if(KELO_VARIANT_PCH)
      target_precompile_headers(${_target} REUSE_FROM kelo_stand_in_main)
    endif()
    add_handoff_suite(suite_vs_${_suite_prefix}${name} "$<TARGET_FILE:${_target}>" ${_target})
    set(${names_var}_${name} "${_cases_${name}}" PARENT_SCOPE)
  endforeach()
  set(${names_var} "${_names}" PARENT_SCOPE)
endfunction()
