# Installing for a Linux desktop. Everything lands below the prefix given when installing
# (cmake --install --prefix, and DESTDIR in front of it), never the one known when the build
# was configured: desktop entries are written at install time, naming the programs where this
# install puts them, and the desktop's caches of that prefix are refreshed once the files are
# in place (not when staging into DESTDIR, where the prefix's own folders are not ours).

set(DESKTOP_INSTALL_TIME_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DesktopInstallTime.cmake)

# install_desktop_entry(<template> <program> [<argument>...])
# Installs <template> (named <id>.desktop.in) as share/applications/<id>.desktop, with
# @DESKTOP_EXEC@ replaced by the program and the arguments, each given relative to the
# prefix, as absolute paths quoted for the entry's Exec key.
function(install_desktop_entry template)
  get_filename_component(template ${template} ABSOLUTE)
  get_filename_component(entry_name ${template} NAME)
  string(REGEX REPLACE "\\.in$" "" entry_name ${entry_name})
  set(paths "")
  foreach(path IN LISTS ARGN)
    string(APPEND paths " [==[${path}]==]")
  endforeach()
  install(CODE "include([==[${DESKTOP_INSTALL_TIME_SCRIPT}]==])
install_time_desktop_entry([==[${template}]==] [==[${entry_name}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==]${paths})")
endfunction()

# install_desktop_caches_refresh([MIME] [APPLICATIONS] [ICONS])
# Refreshes the shared MIME database, the desktop entries' MIME cache and the hicolor icon
# cache of the prefix, as asked; put it after the install rules of the files they cover
# (the top-level CMakeLists.txt does, once for the whole install).
function(install_desktop_caches_refresh)
  install(CODE "include([==[${DESKTOP_INSTALL_TIME_SCRIPT}]==])
install_time_refresh_desktop_caches(${ARGN})")
endfunction()
