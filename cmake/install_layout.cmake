# Installation: cmake --install <build> --prefix P lays down
#   P/bin/Wobbleto_Alpha                         the program (a real file: it finds its folder from its own path)
#   P/share/vzt/Wobbleto_Alpha/                  the installation folder: the build's media and the uninstaller
#   P/share/vzt/Vonzi_Wobbleto_Alpha             the uninstall record
#   P/share/applications/Wobbleto_Alpha.desktop  the menu entry
#   P/share/applications/VonziRovazarToys/Wobbleto_Alpha/Uninstall_Wobbleto_Alpha.desktop
#   P/share/icons/hicolor/<n>x<n>/apps/Wobbleto_Alpha.png
# and, for a prefix in the user's home without DESTDIR, the desktop link Wobbleto_Alpha.desktop.
set(WOBBLETO_INSTALL_FOLDER share/vzt/Wobbleto_Alpha)
set(WOBBLETO_ICON_SIZES 16 22 24 32 48 64)

install(TARGETS Wobbleto_Alpha RUNTIME DESTINATION bin)
install(TARGETS uninstaller RUNTIME DESTINATION ${WOBBLETO_INSTALL_FOLDER})

# Only what the generators made goes into the installation folder, in their sub-folders.
get_property(media_outputs GLOBAL PROPERTY WOBBLETO_MEDIA_OUTPUTS)
list(REMOVE_DUPLICATES media_outputs)
foreach(file ${media_outputs})
  file(RELATIVE_PATH relative ${WOBBLETO_MEDIA_DIR} ${file})
  get_filename_component(sub ${relative} DIRECTORY)
  install(FILES ${file} DESTINATION ${WOBBLETO_INSTALL_FOLDER}/${sub})
endforeach()

# The program's icon (group 107) in the icon theme, from the sizes the icon generator makes.
set(WOBBLETO_THEME_ICON "")
foreach(size ${WOBBLETO_ICON_SIZES})
  set(icon ${WOBBLETO_MEDIA_DIR}/icons/107-${size}.png)
  if(icon IN_LIST media_outputs)
    install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME Wobbleto_Alpha.png)
    set(WOBBLETO_THEME_ICON Wobbleto_Alpha)
  endif()
endforeach()
set(WOBBLETO_UNINSTALL_ICON "")
if(${WOBBLETO_MEDIA_DIR}/icons/104-48.png IN_LIST media_outputs)
  set(WOBBLETO_UNINSTALL_ICON icons/104-48.png)
endif()

# Entries, desktop link and record depend on the final prefix, known only at install time.
install(CODE "set(WOBBLETO_THEME_ICON \"${WOBBLETO_THEME_ICON}\")
set(WOBBLETO_UNINSTALL_ICON \"${WOBBLETO_UNINSTALL_ICON}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_entries.cmake)
