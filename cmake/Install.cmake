# What `cmake --install` puts under the prefix: the programs, their manual pages, the desktop
# entry, the icons, the AppStream metadata and the documents. The manual pages and the icons
# are made at build time from the programs themselves, into dist/ of the build folder.
include(GNUInstallDirs)

set(VDP_HOMEPAGE "https://vdp.example.org" CACHE STRING "The project's home page, for the AppStream metadata")
set(VDP_APP_ID "org.example.vdp" CACHE STRING "The AppStream component id (reverse domain name)")
set(VDP_MAINTAINER "The vdp developers <maintainers@vdp.example.org>" CACHE STRING "Name and address of the maintainer")

set(VDP_DIST ${PROJECT_BINARY_DIR}/dist)
set(VDP_PROGRAMS vdp-script)
if(TARGET vdp)
  list(APPEND VDP_PROGRAMS vdp)
endif()
install(TARGETS ${VDP_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Where the programs are built for another machine, they run under its emulator.
set(VDP_RUN)
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(VDP_RUN ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# The manual pages: help2man reads each program's --help and --version and adds the sections
# of dist/PROGRAM.h2m, so the pages follow the options as they change.
find_program(VDP_HELP2MAN help2man)
set(VDP_MAN_PAGES)
if(VDP_HELP2MAN)
  foreach(program IN LISTS VDP_PROGRAMS)
    # help2man runs the program it is given: a small script runs it the way this build can.
    list(JOIN VDP_RUN " " run)
    file(GENERATE OUTPUT ${VDP_DIST}/run/${program}
         CONTENT "#!/bin/sh\nexec ${run} \"$<TARGET_FILE:${program}>\" \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    # Installed compressed, as Debian keeps manual pages.
    set(page ${VDP_DIST}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${VDP_HELP2MAN} --no-info --section=1 --include=${PROJECT_SOURCE_DIR}/dist/${program}.h2m
              --output=${page} ${VDP_DIST}/run/${program}
      COMMAND gzip -9nkf ${page}
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/dist/${program}.h2m
      COMMENT "Writing the manual page ${program}.1")
    list(APPEND VDP_MAN_PAGES ${page}.gz)
  endforeach()
  install(FILES ${VDP_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found (Debian package help2man): no manual pages")
endif()

# What a desktop shows of the window program: its menu entry, its icons and its AppStream
# metadata. A headless build installs none of them.
set(VDP_ICONS)
if(TARGET vdp)
  install(FILES dist/vdp.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(dist/vdp.metainfo.xml.in ${VDP_DIST}/vdp.metainfo.xml @ONLY)
  install(FILES ${VDP_DIST}/vdp.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icons: the limit cycle on the program's own screen, the square around the origin
  # scaled to each size without blending, and as an SVG of its pixels.
  add_executable(vdp-icon tools/icon.cpp)
  target_link_libraries(vdp-icon PRIVATE PNG::PNG)
  set(VDP_ICON_SIZES 48 128 256)
  add_custom_command(OUTPUT ${VDP_DIST}/icon-screen.png
    COMMAND vdp-script --png ${VDP_DIST}/icon-screen.png ${PROJECT_SOURCE_DIR}/dist/icon.vdp
    DEPENDS vdp-script ${PROJECT_SOURCE_DIR}/dist/icon.vdp
    COMMENT "Drawing the limit cycle for the icons")
  foreach(size IN LISTS VDP_ICON_SIZES)
    set(icon ${VDP_DIST}/icons/${size}x${size}/vdp.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VDP_DIST}/icons/${size}x${size}
      COMMAND vdp-icon ${VDP_DIST}/icon-screen.png 256 ${size} ${icon}
      DEPENDS vdp-icon ${VDP_DIST}/icon-screen.png
      COMMENT "Making the ${size}x${size} icon")
    list(APPEND VDP_ICONS ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  set(icon ${VDP_DIST}/icons/scalable/vdp.svg)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VDP_DIST}/icons/scalable
    COMMAND vdp-icon ${VDP_DIST}/icon-screen.png 256 256 ${icon}
    DEPENDS vdp-icon ${VDP_DIST}/icon-screen.png
    COMMENT "Making the scalable icon")
  list(APPEND VDP_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The Debian copyright file and the change log, compressed as a Debian package keeps it.
configure_file(dist/copyright.in ${VDP_DIST}/copyright @ONLY)
configure_file(dist/changelog.in ${VDP_DIST}/changelog @ONLY)
add_custom_command(OUTPUT ${VDP_DIST}/changelog.gz
  COMMAND gzip -9nkf ${VDP_DIST}/changelog
  DEPENDS ${VDP_DIST}/changelog)

add_custom_target(vdp-dist ALL DEPENDS ${VDP_MAN_PAGES} ${VDP_ICONS} ${VDP_DIST}/changelog.gz)

install(FILES README.md LICENSE ${VDP_DIST}/copyright ${VDP_DIST}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's pictures and pages, where its links (docs/NAME.png, docs/NAME.md) find them.
file(GLOB VDP_DOC_PICTURES ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${VDP_DOC_PICTURES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
