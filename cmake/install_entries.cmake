# Runs at install time, after every file is in place: writes the menu entries, the desktop
# link for a per-user prefix, and the uninstall record naming every installed path.
# Uses CMAKE_INSTALL_PREFIX, DESTDIR, CMAKE_INSTALL_MANIFEST_FILES and the WOBBLETO_* icons.
cmake_policy(VERSION 3.20)
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
string(REGEX REPLACE "/+$" "" prefix "${prefix}")
if(prefix STREQUAL "")
  set(prefix "/")
  set(prefix_slash "")
else()
  set(prefix_slash "${prefix}")
endif()
set(destdir "$ENV{DESTDIR}")
set(folder "${prefix_slash}/share/vzt/Wobbleto_Alpha")
set(program "${prefix_slash}/bin/Wobbleto_Alpha")
set(applications "${prefix_slash}/share/applications")
set(program_folder "${applications}/VonziRovazarToys/Wobbleto_Alpha")
set(record "${prefix_slash}/share/vzt/Vonzi_Wobbleto_Alpha")

foreach(path "${prefix}" "${folder}")
  if(path MATCHES "[\n\r\"`$\\\\]")
    message(FATAL_ERROR "The installation prefix must not hold line breaks, quotes, backquotes, dollars or backslashes: ${prefix}")
  endif()
endforeach()

# Desktop-entry Exec quoting; % is doubled.
string(REPLACE "%" "%%" exec_program "\"${program}\"")
string(REPLACE "%" "%%" exec_uninstaller "\"${folder}/uninstaller\"")

# An icon name works where the menu looks for themes (the usual data folders); elsewhere
# the entry names the picture itself.
set(icon_line "")
if(WOBBLETO_THEME_ICON)
  set(data_home "$ENV{XDG_DATA_HOME}")
  if(NOT data_home)
    set(data_home "$ENV{HOME}/.local/share")
  endif()
  if("${prefix_slash}/share" STREQUAL "/usr/share" OR "${prefix_slash}/share" STREQUAL "/usr/local/share"
     OR "${prefix_slash}/share" STREQUAL "${data_home}")
    set(icon_line "Icon=${WOBBLETO_THEME_ICON}\n")
  else()
    set(icon_line "Icon=${prefix_slash}/share/icons/hicolor/48x48/apps/${WOBBLETO_THEME_ICON}.png\n")
  endif()
endif()
set(uninstall_icon_line "")
if(WOBBLETO_UNINSTALL_ICON)
  set(uninstall_icon_line "Icon=${folder}/${WOBBLETO_UNINSTALL_ICON}\n")
endif()

set(program_entry "[Desktop Entry]
Type=Application
Name=Wobbleto_Alpha
GenericName=Desktop toy
Comment=A little character that lives on your desktop
Exec=${exec_program}
TryExec=${program}
${icon_line}Terminal=false
Categories=Game;Amusement;
")
set(uninstall_entry "[Desktop Entry]
Type=Application
Name=Uninstall Wobbleto_Alpha
Comment=Removes Wobbleto_Alpha from this computer
Exec=${exec_uninstaller}
TryExec=${folder}/uninstaller
${uninstall_icon_line}Terminal=false
Categories=Game;Amusement;
")

function(write_installed path text)
  file(WRITE "${destdir}${path}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destdir}${path}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
  message(STATUS "Installing: ${destdir}${path}")
endfunction()

write_installed("${applications}/Wobbleto_Alpha.desktop" "${program_entry}")
write_installed("${program_folder}/Uninstall_Wobbleto_Alpha.desktop" "${uninstall_entry}")

# The desktop link, only for the user's own installation (never into a staging folder).
set(desktop_link "")
set(home "$ENV{HOME}")
string(REGEX REPLACE "/+$" "" home "${home}")
string(FIND "${prefix}/" "${home}/" home_at)
if(destdir STREQUAL "" AND NOT home STREQUAL "" AND home_at EQUAL 0)
  set(desktop "")
  find_program(XDG_USER_DIR xdg-user-dir)
  if(XDG_USER_DIR)
    execute_process(COMMAND ${XDG_USER_DIR} DESKTOP OUTPUT_VARIABLE desktop OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET TIMEOUT 10)
  endif()
  if(NOT desktop MATCHES "^/")
    set(desktop "${home}/Desktop")
  endif()
  set(desktop_link "${desktop}/Wobbleto_Alpha.desktop")
  file(WRITE "${desktop_link}" "${program_entry}")
  # Desktops start a launcher only when it is executable, and some when it is marked trusted.
  file(CHMOD "${desktop_link}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  # GNOME's desktop asks for metadata::trusted, Xfce's for the launcher's checksum; without a
  # metadata service these fail quietly and the desktop asks the user once.
  find_program(GIO gio)
  if(GIO)
    file(SHA256 "${desktop_link}" link_checksum)
    execute_process(COMMAND ${GIO} set "${desktop_link}" metadata::trusted true
                    RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET TIMEOUT 10)
    execute_process(COMMAND ${GIO} set -t string "${desktop_link}" metadata::xfce-exe-checksum "${link_checksum}"
                    RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET TIMEOUT 10)
  endif()
  message(STATUS "Installing: ${desktop_link}")
endif()

# The record names final paths, so a staged install (DESTDIR) records where things will be.
set(text "Vonzi_Wobbleto_Alpha\nprefix=${prefix}\nfolder=${folder}\nprogram=${program}\n")
string(APPEND text "menu_entry=${applications}/Wobbleto_Alpha.desktop\nprogram_folder=${program_folder}\n")
if(desktop_link)
  string(APPEND text "desktop_link=${desktop_link}\n")
endif()
set(listed "")
foreach(installed ${CMAKE_INSTALL_MANIFEST_FILES})
  # cmake --install lists staged paths; a package build lists final ones.
  string(LENGTH "${destdir}" skip)
  if(skip GREATER 0)
    string(FIND "${installed}" "${destdir}/" staged)
    if(staged EQUAL 0)
      string(SUBSTRING "${installed}" ${skip} -1 installed)
    endif()
  endif()
  cmake_path(SET installed NORMALIZE "${installed}")
  if(NOT installed IN_LIST listed)
    list(APPEND listed "${installed}")
    string(APPEND text "file=${installed}\n")
  endif()
endforeach()
write_installed("${record}" "${text}")
