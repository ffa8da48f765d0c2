# The install-time half of DesktopInstall.cmake: runs inside cmake --install, where
# CMAKE_INSTALL_PREFIX is the prefix of this install.

# The absolute path below the prefix, as one argument of a desktop entry's Exec key: quoted,
# with '"', '`', '$' and '\' escaped inside the quotes and '%' doubled; then, as in every
# string value of a desktop entry, '\' escaped once more and newline, tab and carriage return
# written as \n, \t and \r.
function(install_time_exec_argument out path)
  string(REPLACE "\\" "\\\\" quoted "${path}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "\n" "\\n" quoted "${quoted}")
  string(REPLACE "\t" "\\t" quoted "${quoted}")
  string(REPLACE "\r" "\\r" quoted "${quoted}")
  set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

function(install_time_desktop_entry template entry_name staging_parent)
  # A relative prefix is taken against the folder cmake --install runs in, as the files are.
  get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  if(prefix MATCHES "%")
    message(WARNING "The install prefix ${prefix} holds '%': ${entry_name} names its programs correctly, but GIO looks for a program before it reads \"%%\" as \"%\", so GNOME and other GIO desktops do not list the entry. Install with a prefix without '%' for them.")
  endif()
  set(DESKTOP_EXEC "")
  foreach(relative IN LISTS ARGN)
    install_time_exec_argument(argument "${prefix}/${relative}")
    string(APPEND DESKTOP_EXEC " ${argument}")
  endforeach()
  string(STRIP "${DESKTOP_EXEC}" DESKTOP_EXEC)
  file(READ "${template}" content)
  string(CONFIGURE "${content}" content @ONLY)
  # A folder of this install's own, so that installs running side by side never mix entries.
  string(RANDOM LENGTH 16 tag)
  set(staging "${staging_parent}/desktop-entry-${tag}")
  file(WRITE "${staging}/${entry_name}" "${content}")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${staging}/${entry_name}")
  file(REMOVE_RECURSE "${staging}")
endfunction()

# Runs tool on folder; a missing tool or a failure is a warning that says what was not done.
function(install_time_refresh tool package folder)
  find_program(tool_path ${tool} NO_CACHE)
  if(NOT tool_path)
    message(WARNING "Not refreshed: ${folder}, as ${tool} is not installed (Debian package ${package}); the desktop does not see what was installed there until it is.")
    return()
  endif()
  message(STATUS "Refreshing: ${folder}")
  execute_process(COMMAND "${tool_path}" ${ARGN} "${folder}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(WARNING "Not refreshed: ${tool} ${folder} failed (${status}): ${output}")
  endif()
endfunction()

# Install scripts run without the project's policies, so no IN_LIST here.
function(install_time_refresh_desktop_caches)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "Staged into DESTDIR: the desktop's caches are left for the installed system to refresh")
    return()
  endif()
  get_filename_component(share "${CMAKE_INSTALL_PREFIX}/share" ABSOLUTE)
  list(FIND ARGN MIME mime)
  list(FIND ARGN APPLICATIONS applications)
  list(FIND ARGN ICONS icons)
  if(mime GREATER -1)
    install_time_refresh(update-mime-database shared-mime-info "${share}/mime")
  endif()
  if(applications GREATER -1)
    install_time_refresh(update-desktop-database desktop-file-utils "${share}/applications")
  endif()
  # Desktops find an icon without the cache, only more slowly, so without the tool it is
  # left alone. A prefix of its own (such as ~/.local) has no index.theme for hicolor.
  find_program(icon_cache_tool gtk-update-icon-cache NO_CACHE)
  if(icons GREATER -1 AND icon_cache_tool)
    install_time_refresh(gtk-update-icon-cache gtk-update-icon-cache "${share}/icons/hicolor" --force --ignore-theme-index --quiet)
  endif()
endfunction()
