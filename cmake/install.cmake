# What `cmake --install` puts into the prefix, so that a CI can build the
# suite once and run it on other machines:
#   bin/handoff_integration  the suite, driving the tool it was configured
#                            with (KELO_BIN), else the stand-in below
#   bin/kelo                 the stand-in, when KELO_BIN is empty
#   bin/kelo_compare         compares the records two suites wrote
#                            (KELO_SUITE_RECORD), as compare-tools.sh does
# The suite holds its tool's path, fixed when it is built. The build tree's
# suite drives the build tree's stand-in; the installed one is built beside
# it (one compile and a link) and drives the stand-in in the prefix given at
# configure time, so installing the stand-in into another prefix is refused.
include(GNUInstallDirs)

if(KELO_BIN)
  install(TARGETS handoff_integration RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  set(_installed_tool "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelo${CMAKE_EXECUTABLE_SUFFIX}")
  add_handoff_suite(handoff_integration_installed "${_installed_tool}")
  install(CODE "
    if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
      message(FATAL_ERROR \"The suite was built to drive the stand-in at ${_installed_tool}, \"
        \"so it installs into ${CMAKE_INSTALL_PREFIX} only, not \${CMAKE_INSTALL_PREFIX}. \"
        \"Configure with -DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX} to install there.\")
    endif()")
  install(PROGRAMS $<TARGET_FILE:handoff_integration_installed>
          DESTINATION ${CMAKE_INSTALL_BINDIR}
          RENAME handoff_integration${CMAKE_EXECUTABLE_SUFFIX})
  install(TARGETS kelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS kelo_compare RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
