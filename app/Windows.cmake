# The Windows program: the same window class, its form made for the Win32
# controls from the one stored form, and the executable's resources.

# The form is described once, in TForm1.ui: uic compiles it for Qt, and
# ui_to_win32.py makes the same Ui::TForm1 for the Win32 controls, with the
# window's place that ui_position.py gives the Qt build, so that no second
# copy of the form can drift from the first.
set(ui_to_win32 ${PROJECT_SOURCE_DIR}/platform/widgets/win32/ui_to_win32.py)
set(ui_header ${CMAKE_CURRENT_BINARY_DIR}/ui/ui_TForm1.h)
add_custom_command(
  OUTPUT ${ui_header} ${ui_position_header}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/ui
  COMMAND Python3::Interpreter ${ui_to_win32} ${CMAKE_CURRENT_SOURCE_DIR}/TForm1.ui ${ui_header}
          ${ui_position_header}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/TForm1.ui ${ui_to_win32} ${ui_position}
  VERBATIM)
# The library is made in the folder above, which sees no command of this one:
# a target of this folder makes the headers first.
add_custom_target(quellor_form_ui DEPENDS ${ui_header} ${ui_position_header})
add_dependencies(quellor_form quellor_form_ui)

# The icon, from the renderings above: icotool keeps the sizes up to 48 as
# bitmaps, which every version of Windows shows, and the large ones as PNG.
find_program(ICOTOOL icotool REQUIRED)
set(icon_file ${CMAKE_CURRENT_BINARY_DIR}/quellor.ico)
set(small_icons ${icons})
list(FILTER small_icons EXCLUDE REGEX "-(64|128|256)\\.png$")
set(large_icons ${icons})
list(FILTER large_icons INCLUDE REGEX "-(64|128|256)\\.png$")
list(TRANSFORM large_icons PREPEND --raw=)
add_custom_command(
  OUTPUT ${icon_file}
  COMMAND ${ICOTOOL} --create --output=${icon_file} ${small_icons} ${large_icons}
  DEPENDS ${icons}
  VERBATIM)
add_custom_target(quellor_icon DEPENDS ${icon_file})

# The resources: the icon, the version, and the manifest that asks for the
# controls of version 6 and says that the program draws at each monitor's
# dots per inch.
set(QUELLOR_ICON_FILE ${icon_file})
set(QUELLOR_MANIFEST_FILE ${CMAKE_CURRENT_SOURCE_DIR}/quellor.manifest)
configure_file(quellor.rc.in ${CMAKE_CURRENT_BINARY_DIR}/quellor.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/quellor.rc PROPERTIES
                            OBJECT_DEPENDS "${icon_file};${QUELLOR_MANIFEST_FILE}")

# One executable, the C++ runtime inside it: nothing to install beside it. A
# window program (no console); its entry stays main(), which takes no
# command line.
add_executable(quellor WIN32 Quellor.cpp ${CMAKE_CURRENT_BINARY_DIR}/quellor.rc)
add_dependencies(quellor quellor_icon)
target_link_libraries(quellor PRIVATE quellor_form quellor_warnings)
target_link_options(quellor PRIVATE -static)
