# kelo_precompile_headers(<target> <header>...): the heavy third-party
# headers (GoogleTest, nlohmann/json, CLI11) a target's files include,
# parsed once for the target instead of once per file, when KELO_PCH is on.
# Off by default: measured on the main job's build, making each library's
# precompiled header cost more processor time than it saved, with the unity
# builds below (where a batch parses the headers once anyway) and without.
#
# ccache caches a compile that uses a precompiled header only when told to
# be sloppy about it (CCACHE_SLOPPINESS=pch_defines,time_macros, and g++'s
# -fpch-preprocess, added here); otherwise every such compile misses.
option(KELO_PCH "Precompile the heavy third-party headers" OFF)
if(KELO_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fpch-preprocess)
endif()

function(kelo_precompile_headers target)
  if(KELO_PCH)
    list(TRANSFORM ARGN PREPEND "<")
    list(TRANSFORM ARGN APPEND ">")
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# kelo_unity_build(<target>...): each target's files compiled as a few
# larger files, so the headers they share are parsed and their inline code
# compiled once per batch instead of once per file. For the libraries of the
# main job and the unit tests. The stand-in's library stays file by file while the fault
# catalogue is built: a mutant links its own copy of one file of it and takes
# the rest from the archive, file by file.
option(KELO_UNITY_BUILD "Compile the suite's and the stand-in's libraries as unity builds" ON)
function(kelo_unity_build)
  if(NOT KELO_UNITY_BUILD)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    if(target STREQUAL "kelo_core" AND KELO_BUILD_FAULT_CHECKS)
      continue()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  endforeach()
endfunction()
