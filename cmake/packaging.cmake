# Installation and the Debian package.
#
# `cmake --install` lays the program out as the package holds it: the program folder
# <prefix>/lib/pictavor/ with the executable and the files it looks for beside itself,
# <prefix>/bin/pictavor (a link to the executable) and <prefix>/bin/pictavor-converter, the man
# pages, the desktop entry, the AppStream metainfo, the icons and the licence notes.
# `cpack -G DEB` in the build folder makes pictavor_<version>_amd64.deb from that layout.

include(GNUInstallDirs)

set(PICTAVOR_APP_ID org.pictavor.Pictavor)
# The program folder is private to the package, so it is not the multiarch library folder.
set(PICTAVOR_PROGRAM_DIR lib/pictavor)
set(PICTAVOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/pictavor)
set(PICTAVOR_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)

# The newest entry of packaging/changelog is the release: its date goes into the man pages and
# the metainfo (the package test checks that its version is the project's).
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog PICTAVOR_CHANGELOG_TRAILER
  REGEX "^ -- .*  [A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ " LIMIT_COUNT 1)
if(NOT PICTAVOR_CHANGELOG_TRAILER MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "packaging/changelog: no dated entry")
endif()
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND month_names ${CMAKE_MATCH_2} month_index)
math(EXPR month "${month_index} + 1")
set(day ${CMAKE_MATCH_1})
string(LENGTH "${month}" month_digits)
string(LENGTH "${day}" day_digits)
if(month_digits EQUAL 1)
  set(month 0${month})
endif()
if(day_digits EQUAL 1)
  set(day 0${day})
endif()
set(PICTAVOR_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})

# --- The program folder --------------------------------------------------------------------
install(TARGETS pictavor RUNTIME DESTINATION ${PICTAVOR_PROGRAM_DIR})
install(FILES resources/HAND-M.CUR resources/drag.ico DESTINATION ${PICTAVOR_PROGRAM_DIR})
install(FILES resources/x/o.cjs DESTINATION ${PICTAVOR_PROGRAM_DIR}/x)
if(EXISTS ${CMAKE_SOURCE_DIR}/resources/Samples)
  install(DIRECTORY resources/Samples/ DESTINATION ${PICTAVOR_PROGRAM_DIR}/Samples)
endif()

# --- Commands on PATH ----------------------------------------------------------------------
# The program finds its folder from its own executable (/proc/self/exe), so a link serves.
file(MAKE_DIRECTORY ${PICTAVOR_PACKAGING_DIR})
file(CREATE_LINK ../${PICTAVOR_PROGRAM_DIR}/pictavor ${PICTAVOR_PACKAGING_DIR}/pictavor SYMBOLIC)
install(FILES ${PICTAVOR_PACKAGING_DIR}/pictavor DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pictavor_converter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- Man pages, licence notes and changelog, compressed as Debian wants them ----------------
find_program(PICTAVOR_GZIP gzip REQUIRED)
set(PICTAVOR_COMPRESSED)
foreach(page pictavor.1 pictavor-converter.1)
  configure_file(packaging/${page}.in ${PICTAVOR_PACKAGING_DIR}/${page} @ONLY)
  list(APPEND PICTAVOR_COMPRESSED ${PICTAVOR_PACKAGING_DIR}/${page})
endforeach()
configure_file(packaging/changelog ${PICTAVOR_PACKAGING_DIR}/changelog COPYONLY)
list(APPEND PICTAVOR_COMPRESSED ${PICTAVOR_PACKAGING_DIR}/changelog)
set(PICTAVOR_COMPRESSED_OUTPUTS)
foreach(file ${PICTAVOR_COMPRESSED})
  add_custom_command(OUTPUT ${file}.gz
    # -n leaves the name and time out of the header, so the same text gives the same bytes.
    COMMAND ${PICTAVOR_GZIP} -9 -n -c ${file} > ${file}.gz
    DEPENDS ${file}
    VERBATIM)
  list(APPEND PICTAVOR_COMPRESSED_OUTPUTS ${file}.gz)
endforeach()
add_custom_target(pictavor_compressed_docs ALL DEPENDS ${PICTAVOR_COMPRESSED_OUTPUTS})
install(FILES ${PICTAVOR_PACKAGING_DIR}/pictavor.1.gz ${PICTAVOR_PACKAGING_DIR}/pictavor-converter.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PICTAVOR_PACKAGING_DIR}/changelog.gz packaging/copyright DESTINATION ${PICTAVOR_DOC_DIR})

# --- Desktop entry, software-centre data, icons --------------------------------------------
install(FILES packaging/${PICTAVOR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(packaging/${PICTAVOR_APP_ID}.metainfo.xml.in
  ${PICTAVOR_PACKAGING_DIR}/${PICTAVOR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PICTAVOR_PACKAGING_DIR}/${PICTAVOR_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 64 128)
  install(FILES resources/icons/pictavor-${size}.png RENAME pictavor.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES resources/pictavor.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

# --- The Debian package --------------------------------------------------------------------
# What the embedded page splitter needs at run time: it is a copy of the system's tiffsplit and
# links the system's libtiff. dpkg-shlibdeps works it out as it does for the package's own
# executables (it wants a debian/control beside it).
set(PICTAVOR_SPLITTER_DEPENDS)
find_program(PICTAVOR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PICTAVOR_DPKG_SHLIBDEPS)
  file(WRITE ${PICTAVOR_PACKAGING_DIR}/shlibdeps/debian/control "Source: pictavor\n\nPackage: pictavor\nArchitecture: any\n")
  execute_process(COMMAND ${PICTAVOR_DPKG_SHLIBDEPS} -O -e${PICTAVOR_TIFFSPLIT}
    WORKING_DIRECTORY ${PICTAVOR_PACKAGING_DIR}/shlibdeps
    OUTPUT_VARIABLE splitter_substvars ERROR_VARIABLE splitter_errors RESULT_VARIABLE splitter_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(splitter_result EQUAL 0 AND splitter_substvars MATCHES "shlibs:Depends=([^\n]+)")
    set(PICTAVOR_SPLITTER_DEPENDS "${CMAKE_MATCH_1}")
  else()
    message(WARNING "dpkg-shlibdeps found no dependencies of ${PICTAVOR_TIFFSPLIT}: ${splitter_errors}")
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pictavor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pictavor developers")
set(CPACK_PACKAGE_CONTACT "Pictavor developers <support@pictavor.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert many image files to JPEG in one run")
set(CPACK_PACKAGE_DESCRIPTION
  "Pictavor fills a list with image files (file dialog, drag and drop of files
and folders, a folder scan for one extension, or its example files) and
converts them to JPEG one after another, into one folder or beside each
source, at the chosen quality. It reads BMP, GIF, ICO, WMF, PNG, NEF camera
raw files and multi-page TIFF files.
.
The converter it uses, pictavor-converter, also converts PNG, TIFF and camera
raw files to JPEG from the command line.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://pictavor.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Appended to what dpkg-shlibdeps finds for the program and the converter. The window's font is
# Arial, which fonts-liberation stands in for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
if(PICTAVOR_SPLITTER_DEPENDS)
  string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "${PICTAVOR_SPLITTER_DEPENDS}, ")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

if(PICTAVOR_TESTS)
  # Builds the package from this build tree and checks it (skipped where the dpkg tools are
  # missing; `ctest -LE package` leaves it out).
  add_test(NAME package_test_deb_package
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/test_deb_package.sh ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND})
  set_tests_properties(package_test_deb_package PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
