# Windows: every program of the build carries an application manifest that
# declares it long-path aware, so that where the system allows paths past 260
# characters (LongPathsEnabled) they reach the program. The manifest sets
# nothing else: the active code page stays the user's.
#
#   kelo_embed_long_path_manifest()   after every add_subdirectory call
set(KELO_LONG_PATH_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/long_path_aware.manifest)
set(_kelo_long_path_rc ${CMAKE_BINARY_DIR}/long_path_aware.rc)
# The resource compiler reads the manifest's path from the script, so the
# script names it absolutely.
configure_file(${CMAKE_CURRENT_LIST_DIR}/long_path_aware.rc.in ${_kelo_long_path_rc} @ONLY)

function(_kelo_executables_in dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _kelo_executables_in(${subdir} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(kelo_embed_long_path_manifest)
  _kelo_executables_in(${CMAKE_SOURCE_DIR} executables)
  foreach(target IN LISTS executables)
    target_sources(${target} PRIVATE ${_kelo_long_path_rc})
  endforeach()
endfunction()
