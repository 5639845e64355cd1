# Install rules: what `cmake --install` puts where, and what the Debian package holds.
#
#   <bindir>/kestor                    the command users start (packaging/kestor.sh.in)
#   <privatedir>/KESTOR, helpers, libs the program with its optimiser libraries and helper
#                                      programs, together in one private directory: the
#                                      program loads an optimiser from its own directory,
#                                      so none of them goes into a public library path
#   <datadir>/kestor/readme.txt        the user guide, copied into the working directory
#   <datadir>/applications, icons/hicolor, metainfo, man/man1, doc/kestor
#
# Targets that belong in the private directory are installed at the end of the top-level
# directory, so that every subdirectory has made its targets by then. The known ones are
# listed in KESTOR_PRIVATE_TARGETS and installed when they exist; any other target is
# added with kestor_install_private(<target>...) from wherever it is made.
include(GNUInstallDirs)

set(KESTOR_INSTALL_PRIVATEDIR "${CMAKE_INSTALL_LIBEXECDIR}/kestor" CACHE STRING
  "Directory, relative to the prefix, for the program, its helpers and its optimiser libraries")
set(KESTOR_APP_ID "org.kestor.KESTOR" CACHE STRING
  "Reverse-DNS name of the desktop entry, icon and AppStream metadata")

# The program first, then helper programs and the optimiser libraries.
set(KESTOR_PRIVATE_TARGETS KESTOR kestor_calc kestor_2 kestor_ls)

function(kestor_install_private)
  set_property(GLOBAL APPEND PROPERTY KESTOR_EXTRA_PRIVATE_TARGETS ${ARGN})
endfunction()

# Installs every private target that exists and writes the names of their files to
# <build>/kestor-private-files.txt (one a line, "program" or "library" before each name),
# which the package test checks the installed directory against.
function(kestor_install_private_targets)
  get_property(extra GLOBAL PROPERTY KESTOR_EXTRA_PRIVATE_TARGETS)
  set(targets ${KESTOR_PRIVATE_TARGETS} ${extra})
  list(REMOVE_DUPLICATES targets)
  set(listing "")
  foreach(target IN LISTS targets)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      string(APPEND listing "program $<TARGET_FILE_NAME:${target}>\n")
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      string(APPEND listing "library $<TARGET_FILE_NAME:${target}>\n")
    else()
      message(FATAL_ERROR "kestor_install_private: ${target} is a ${type}, "
        "not a program or a shared library")
    endif()
    install(TARGETS ${target}
      RUNTIME DESTINATION ${KESTOR_INSTALL_PRIVATEDIR}
      LIBRARY DESTINATION ${KESTOR_INSTALL_PRIVATEDIR}
      NAMELINK_SKIP)
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kestor-private-files.txt CONTENT "${listing}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kestor_install_private_targets)

# The rest belongs to the program: without it there is nothing to start.
if(NOT KESTOR_BUILD_PROGRAM)
  return()
endif()

set(kestor_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(kestor_generated ${CMAKE_BINARY_DIR}/packaging)

# The command. The launcher finds the program and the user guide relative to its own
# place, so an installed tree works under any prefix and unpacked anywhere. The build
# tree gets its own copy next to the program (scripts/run.sh starts that one).
function(kestor_launcher output program guide)
  get_filename_component(dir ${output} DIRECTORY)
  file(RELATIVE_PATH KESTOR_LAUNCH_PROGRAM ${dir} ${program})
  file(RELATIVE_PATH KESTOR_LAUNCH_GUIDE ${dir} ${guide})
  configure_file(${kestor_packaging}/kestor.sh.in ${output} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
endfunction()
kestor_launcher(${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/kestor
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/KESTOR ${PROJECT_SOURCE_DIR}/program/readme.txt)
# The installed copy: the same paths, laid out under a stand-in prefix.
kestor_launcher(${kestor_generated}/prefix/${CMAKE_INSTALL_BINDIR}/kestor
  ${kestor_generated}/prefix/${KESTOR_INSTALL_PRIVATEDIR}/KESTOR
  ${kestor_generated}/prefix/${CMAKE_INSTALL_DATADIR}/kestor/readme.txt)
install(PROGRAMS ${kestor_generated}/prefix/${CMAKE_INSTALL_BINDIR}/kestor
  DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/program/readme.txt
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kestor)

# Desktop entry and AppStream metadata, named after the application id.
configure_file(${kestor_packaging}/kestor.desktop.in
  ${kestor_generated}/${KESTOR_APP_ID}.desktop @ONLY)
install(FILES ${kestor_generated}/${KESTOR_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${kestor_packaging}/kestor.metainfo.xml.in
  ${kestor_generated}/${KESTOR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${kestor_generated}/${KESTOR_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the drawing itself, and bitmaps of it in the usual sizes, rendered at build
# time so that they never fall behind the drawing.
find_program(KESTOR_RSVG_CONVERT rsvg-convert)
if(NOT KESTOR_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the program's "
    "icon; scripts/setup.sh installs it")
endif()
set(icon_svg ${kestor_packaging}/kestor.svg)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${KESTOR_APP_ID}.svg)
set(icon_pngs "")
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${kestor_generated}/icons/${size}x${size}/${KESTOR_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kestor_generated}/icons/${size}x${size}
    COMMAND ${KESTOR_RSVG_CONVERT} --width=${size} --height=${size} --format=png
      --output=${png} ${icon_svg}
    DEPENDS ${icon_svg} VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual page and the package's changelog, compressed the way Debian wants them:
# gzip -9 without a name or time stamp, so that the same source gives the same bytes.
set(kestor_gzipped "")
macro(kestor_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kestor_generated}
    COMMAND sh -c "gzip -9nc < \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source} VERBATIM)
  list(APPEND kestor_gzipped ${output})
endmacro()
kestor_gzip(${kestor_packaging}/kestor.1 ${kestor_generated}/kestor.1.gz)
kestor_gzip(${kestor_packaging}/changelog ${kestor_generated}/changelog.Debian.gz)
install(FILES ${kestor_generated}/kestor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${kestor_generated}/changelog.Debian.gz ${kestor_packaging}/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(kestor_install_files ALL DEPENDS ${icon_pngs} ${kestor_gzipped})
