# add_program_icon(TARGET NAME): the window icon of a program as a Qt
# resource, ":/icons/NAME-SIZE.argb" for each of TITLESMITH_ICON_SIZES: the
# pixels of packaging/icons/NAME.svg (the picture the desktop entry shows)
# drawn at build time by render-icon-pixels. The program makes its icon from
# the pixels as they are: no image is read at its start, so it loads no
# image plugin (Qt's SVG plugin among them). The build draws them with that
# plugin (libqt6svg6). The Windows build also draws NAME.ico, the same sizes
# in one icon file, for the program file's resources (add_windows_resources).
set(TITLESMITH_ICON_SIZES 16 24 32 48 64 128)

# The version text the about box shows ("1.2 Preview Release"), from the
# one place the programs take it.
file(STRINGS ${PROJECT_SOURCE_DIR}/titlesmith/version_text.h version_line REGEX "kVersionText = ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" TITLESMITH_VERSION_TEXT "${version_line}")

# render-icon-pixels runs on the build machine: a cross build (Windows)
# builds it apart, with the machine's own compiler and Qt.
if(CMAKE_CROSSCOMPILING)
  set(TITLESMITH_RENDER_ICON ${CMAKE_BINARY_DIR}/host-tools/render-icon-pixels)
else()
  set(TITLESMITH_RENDER_ICON $<TARGET_FILE:render-icon-pixels>)
endif()

function(add_icon_renderer)
  if(TARGET render-icon-pixels)
    return()
  endif()
  if(CMAKE_CROSSCOMPILING)
    include(ExternalProject)
    set(launcher "")
    if(CMAKE_CXX_COMPILER_LAUNCHER)
      set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
    ExternalProject_Add(render-icon-pixels
      SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/host-tools
      BINARY_DIR ${CMAKE_BINARY_DIR}/host-tools
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DSOURCE_ROOT=${PROJECT_SOURCE_DIR} ${launcher}
      BUILD_ALWAYS ON
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS ${TITLESMITH_RENDER_ICON})
  else()
    add_executable(render-icon-pixels ${PROJECT_SOURCE_DIR}/packaging/icons/render_icon_pixels.cpp)
    target_link_libraries(render-icon-pixels PRIVATE Qt6::Gui)
    set_target_properties(render-icon-pixels PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
  endif()
endfunction()

function(add_program_icon target name)
  add_icon_renderer()
  set(svg ${PROJECT_SOURCE_DIR}/packaging/icons/${name}.svg)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(pictures)
  foreach(size ${TITLESMITH_ICON_SIZES})
    list(APPEND pictures ${dir}/${name}-${size}.argb)
  endforeach()
  set(ico_args)
  if(WIN32)
    set(ico ${dir}/${name}.ico)
    set(ico_args --ico ${ico})
    list(APPEND pictures ${ico})
    set_property(GLOBAL PROPERTY TITLESMITH_ICON_${name} ${ico})
  endif()
  string(JOIN ", " shown_sizes ${TITLESMITH_ICON_SIZES})
  add_custom_command(OUTPUT ${pictures}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                     COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                             ${TITLESMITH_RENDER_ICON} ${ico_args} ${svg} ${dir}/${name} ${TITLESMITH_ICON_SIZES}
                     DEPENDS render-icon-pixels ${svg}
                     COMMENT "Drawing the ${name} icon at ${shown_sizes} pixels"
                     VERBATIM)
  # One target draws them; the targets that read them wait for it, so the
  # drawing never runs twice at once.
  add_custom_target(${name}_icon_pixels DEPENDS ${pictures})
  set(argb ${pictures})
  list(FILTER argb INCLUDE REGEX "\\.argb$")
  qt_add_resources(${target} ${name}_icon PREFIX /icons BASE ${dir} FILES ${argb} OUTPUT_TARGETS made)
  foreach(t ${target} ${made})
    add_dependencies(${t} ${name}_icon_pixels)
  endforeach()
endfunction()

# add_windows_resources(PROGRAM DESCRIPTION [ICON NAME]): the Windows
# resources of a program file: its version information (the Details tab of
# its properties) and, with ICON, the icon that add_program_icon drew for
# NAME (Explorer, the task bar, shortcuts). Nothing on other systems.
function(add_windows_resources program description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(R "" "ICON" "" ${ARGN})
  set(RC_NAME ${program})
  set(RC_DESCRIPTION "${description}")
  set(RC_VERSION_TEXT "${TITLESMITH_VERSION_TEXT}")
  set(RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
  set(RC_ICON_LINE "")
  if(R_ICON)
    get_property(ico GLOBAL PROPERTY TITLESMITH_ICON_${R_ICON})
    if(NOT ico)
      message(FATAL_ERROR "add_windows_resources: no icon ${R_ICON} drawn (add_program_icon first)")
    endif()
    set(RC_ICON_LINE "1 ICON \"${ico}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${program}_resources.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_resources.rc.in ${rc} @ONLY)
  target_sources(${program} PRIVATE ${rc})
  if(R_ICON)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ico})
    add_dependencies(${program} ${R_ICON}_icon_pixels)
  endif()
endfunction()
