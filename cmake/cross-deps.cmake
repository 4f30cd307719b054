# Third-party libraries for a cross build (the `windows` preset). The Debian
# packages hold no Windows binaries, so GoogleTest is built for the target
# from the sources the `googletest` package installs, and CLI11 and
# nlohmann/json (header-only) are reached through a folder of links to just
# their headers: adding the host's /usr/include itself would bring in glibc's
# headers in place of the target's C library.
set(KELO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
set(KELO_HOST_INCLUDE_DIR /usr/include CACHE PATH "Host folder holding CLI/ and nlohmann/")

if(NOT EXISTS ${KELO_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources at ${KELO_GTEST_SOURCE_DIR} (install the googletest package)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KELO_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

set(_links ${CMAKE_BINARY_DIR}/third_party_include)
file(MAKE_DIRECTORY ${_links})
foreach(dir CLI nlohmann)
  if(NOT IS_DIRECTORY ${KELO_HOST_INCLUDE_DIR}/${dir})
    message(FATAL_ERROR "No ${KELO_HOST_INCLUDE_DIR}/${dir} (install libcli11-dev and nlohmann-json3-dev)")
  endif()
  if(NOT EXISTS ${_links}/${dir})
    file(CREATE_LINK ${KELO_HOST_INCLUDE_DIR}/${dir} ${_links}/${dir} SYMBOLIC)
  endif()
endforeach()
add_library(kelo_third_party_headers INTERFACE)
target_include_directories(kelo_third_party_headers SYSTEM INTERFACE ${_links})
add_library(CLI11::CLI11 ALIAS kelo_third_party_headers)
add_library(nlohmann_json::nlohmann_json ALIAS kelo_third_party_headers)

# Make the Wine prefix now (the first start takes about ten seconds), so the
# first test discovery is not cut off by its time limit.
if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine-run[.]sh")
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} RESULT_VARIABLE _wine_status
                  OUTPUT_QUIET ERROR_QUIET TIMEOUT 300)
  if(NOT _wine_status EQUAL 0)
    message(WARNING "Could not make the Wine prefix (${_wine_status}); tests will try again")
  endif()
endif()
