# kelo_bin_problem(<path> <windows_tool> <out_var>): sets <out_var> to
# empty when <path> can be used as KELO_BIN, else to what is wrong with it
# and what to do. <windows_tool> is true when the suite is built for Windows,
# also on another build host: the path is then the one the suite will run,
# so a Windows absolute path (C:\…, \\server\share\…) is accepted as well as
# the build host's own.
function(kelo_bin_problem path windows_tool out_var)
  string(REPLACE "\\" "/" _slashed "${path}")
  set(_absolute FALSE)
  if(IS_ABSOLUTE "${path}")
    set(_absolute TRUE)
  elseif(windows_tool AND _slashed MATCHES "^([A-Za-z]:/|//[^/]+/[^/]+/)")
    set(_absolute TRUE)
  endif()
  if(NOT _absolute)
    set(${out_var} "KELO_BIN must be an absolute path, got '${path}'" PARENT_SCOPE)
    return()
  endif()
  # The tool forwards to the copy named kelo (kelo.exe) in the install folder
  # that the cases lay out, so the cases copy it under its own name: a tool
  # built as kelo-dev would look for a kelo that is not there, and three
  # cases would fail for no fault of the tool.
  if(windows_tool)
    set(_tool_name kelo.exe)
  else()
    set(_tool_name kelo)
  endif()
  string(REGEX REPLACE "^.*/" "" _given_name "${_slashed}")
  # Windows finds KELO.EXE when asked for kelo.exe: the name's case does not
  # matter there.
  set(_compared_name "${_given_name}")
  if(windows_tool)
    string(TOLOWER "${_given_name}" _compared_name)
  endif()
  if(NOT _compared_name STREQUAL _tool_name)
    # One string: a list of arguments to set() would be joined with ';'.
    if(windows_tool)
      set(_advice "Copy your build under that name, e.g. copy \"${path}\" \"C:\\some\\folder\\${_tool_name}\", and point KELO_BIN at the copy.")
    else()
      set(_advice "Copy your build under that name, e.g. cp '${path}' /some/folder/${_tool_name}, and point KELO_BIN at the copy.")
    endif()
    string(CONCAT _message
      "KELO_BIN must name a file called ${_tool_name}, got '${_given_name}' (${path}). "
      "The tool forwards to ${_tool_name} in its install folder, and the suite copies the "
      "tool there under the name it has. ${_advice}")
    set(${out_var} "${_message}" PARENT_SCOPE)
    return()
  endif()
  # The file itself, where this host can see it (a Windows path given to a
  # cross build is the target machine's). Each case would otherwise fail on
  # its own with "failed to copy test binary".
  if(IS_ABSOLUTE "${path}")
    _kelo_bin_file_problem("${path}" "${_tool_name}" _file_problem)
    if(_file_problem)
      set(${out_var} "KELO_BIN ${_file_problem} (${path})" PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${out_var} "" PARENT_SCOPE)
endfunction()

# _kelo_bin_file_problem(<path> <tool_name> <out_var>): what keeps the file
# at <path> from being run as the tool, or empty. A symbolic link is refused: a tool
# that finds itself through the system (/proc/self/exe) sees the name and
# folder of the file the link points to, not kelo in the folder the suite
# laid out, and three cases would fail for no fault of the tool.
function(_kelo_bin_file_problem path tool_name out_var)
  set(_problem "")
  if(IS_SYMLINK "${path}")
    file(REAL_PATH "${path}" _target)
    set(_problem "is a symbolic link to ${_target}: copy that file under the name ${tool_name} instead, and point KELO_BIN at the copy")
  elseif(NOT EXISTS "${path}")
    set(_problem "names no file: nothing is there")
  elseif(IS_DIRECTORY "${path}")
    set(_problem "names a folder, not the tool's file")
  elseif(CMAKE_HOST_UNIX)
    execute_process(COMMAND test -x "${path}" RESULT_VARIABLE _not_runnable)
    if(NOT _not_runnable EQUAL 0)
      set(_problem "is not executable: its run bit is not set (chmod +x)")
    endif()
  endif()
  set(${out_var} "${_problem}" PARENT_SCOPE)
endfunction()
