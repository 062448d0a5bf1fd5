# The installed layout: programs in bin/, the command data files in share/mirscript/, the README
# in share/doc/mirscript/, and the desktop integration (entry, icons, AppStream metadata).
include(GNUInstallDirs)
set(MIRSCRIPT_APP_ID org.mirscript.MirScript)
set(MIRSCRIPT_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/mirscript)

install(TARGETS mirscript-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(COMMAND_DATA_OUTPUTS)
  install(FILES ${COMMAND_DATA_OUTPUTS} DESTINATION ${MIRSCRIPT_DATA_INSTALL_DIR})
endif()
if(REFERENCE_OUTPUTS)
  install(FILES ${REFERENCE_OUTPUTS} DESTINATION ${MIRSCRIPT_DATA_INSTALL_DIR}/reference)
endif()
if(PROFILE_OUTPUTS)
  install(FILES ${PROFILE_OUTPUTS} DESTINATION ${MIRSCRIPT_DATA_INSTALL_DIR}/profiles)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mirscript)

if(MIRSCRIPT_GUI)
  install(TARGETS mirscript RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(desktop_dir ${PROJECT_SOURCE_DIR}/data/desktop)
  install(FILES ${desktop_dir}/${MIRSCRIPT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${desktop_dir}/${MIRSCRIPT_APP_ID}.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/generated/${MIRSCRIPT_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/generated/${MIRSCRIPT_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${desktop_dir}/${MIRSCRIPT_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # The bitmap sizes are rendered from the one drawing at build time.
  find_program(RSVG_CONVERT rsvg-convert)
  if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) is needed to render the icon")
  endif()
  set(icon_outputs)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${MIRSCRIPT_APP_ID}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${desktop_dir}/${MIRSCRIPT_APP_ID}.svg
      DEPENDS ${desktop_dir}/${MIRSCRIPT_APP_ID}.svg
      COMMENT "Rendering the ${size}px icon")
    list(APPEND icon_outputs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icons ALL DEPENDS ${icon_outputs})
endif()
