# The editor for Windows is built against Qt and QScintilla cross-built for MinGW-w64 (Debian has
# no Qt for that target): MIRSCRIPT_WINDOWS_QT names the unpacked qt6-mingw64 folder, whose moc,
# rcc and uic come from the build machine's own Qt of the same version.
set(MIRSCRIPT_WINDOWS_QT "" CACHE PATH "Qt 6 and QScintilla built for Windows (the unpacked qt6-mingw64 folder)")
if(NOT EXISTS "${MIRSCRIPT_WINDOWS_QT}/lib/cmake/Qt6/Qt6Config.cmake")
  message(FATAL_ERROR "The editor for Windows needs -DMIRSCRIPT_WINDOWS_QT=<qt6-mingw64 folder>; "
                      "'${MIRSCRIPT_WINDOWS_QT}' holds no Qt 6 for Windows (or build with -DMIRSCRIPT_GUI=OFF)")
endif()
list(PREPEND CMAKE_PREFIX_PATH "${MIRSCRIPT_WINDOWS_QT}/lib/cmake")
list(PREPEND CMAKE_FIND_ROOT_PATH "${MIRSCRIPT_WINDOWS_QT}")
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "The build machine's Qt, whose tools generate code for the Windows build")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
  file(GLOB host_info "${QT_HOST_PATH}/lib/*/cmake/Qt6HostInfo/Qt6HostInfoConfig.cmake"
                      "${QT_HOST_PATH}/lib/cmake/Qt6HostInfo/Qt6HostInfoConfig.cmake")
  if(NOT host_info)
    message(FATAL_ERROR "No Qt 6 for the build machine under ${QT_HOST_PATH}: install qt6-base-dev")
  endif()
  list(GET host_info 0 host_info)
  get_filename_component(host_cmake "${host_info}/../.." ABSOLUTE)
  set(QT_HOST_PATH_CMAKE_DIR "${host_cmake}" CACHE PATH "The build machine's Qt CMake packages")
endif()
