# add_program_icon(TARGET NAME): the window icon of a program as a Qt
# resource, ":/icons/NAME-SIZE.argb" for each of TITLESMITH_ICON_SIZES: the
# pixels of packaging/icons/NAME.svg (the picture the desktop entry shows)
# drawn at build time by render-icon-pixels. The program makes its icon from
# the pixels as they are: no image is read at its start, so it loads no
# image plugin (Qt's SVG plugin among them). The build draws them with that
# plugin (libqt6svg6).
set(TITLESMITH_ICON_SIZES 16 24 32 48 64 128)

function(add_program_icon target name)
  if(NOT TARGET render-icon-pixels)
    add_executable(render-icon-pixels ${PROJECT_SOURCE_DIR}/packaging/icons/render_icon_pixels.cpp)
    target_link_libraries(render-icon-pixels PRIVATE Qt6::Gui)
    set_target_properties(render-icon-pixels PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
  endif()
  set(svg ${PROJECT_SOURCE_DIR}/packaging/icons/${name}.svg)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(pictures)
  foreach(size ${TITLESMITH_ICON_SIZES})
    list(APPEND pictures ${dir}/${name}-${size}.argb)
  endforeach()
  string(JOIN ", " shown_sizes ${TITLESMITH_ICON_SIZES})
  add_custom_command(OUTPUT ${pictures}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                     COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                             $<TARGET_FILE:render-icon-pixels> ${svg} ${dir}/${name} ${TITLESMITH_ICON_SIZES}
                     DEPENDS render-icon-pixels ${svg}
                     COMMENT "Drawing the ${name} icon at ${shown_sizes} pixels"
                     VERBATIM)
  # One target draws them; the targets that read them wait for it, so the
  # drawing never runs twice at once.
  add_custom_target(${name}_icon_pixels DEPENDS ${pictures})
  qt_add_resources(${target} ${name}_icon PREFIX /icons BASE ${dir} FILES ${pictures} OUTPUT_TARGETS made)
  foreach(t ${target} ${made})
    add_dependencies(${t} ${name}_icon_pixels)
  endforeach()
endfunction()
