# The Debian package built with cpack, unpacked into a scratch root with dpkg -x, and
# the programs run from there on an installed sample map.
# -DCPACK= the cpack program; -DBUILD= the build tree; -DWORK= a scratch folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CPACK} -G DEB -B ${WORK} --config ${BUILD}/CPackConfig.cmake
  WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack: ${status}\n${out}${err}")
endif()
file(GLOB debs ${WORK}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${debs}")
endif()
get_filename_component(name ${debs} NAME)
if(NOT name MATCHES "^korvandel_6\\.71_[a-z0-9]+\\.deb$")
  message(FATAL_ERROR "package file name ${name}")
endif()

function(field key expected_regex)
  execute_process(COMMAND dpkg-deb -f ${debs} ${key} OUTPUT_VARIABLE value RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT value MATCHES "${expected_regex}")
    message(FATAL_ERROR "${name}: ${key} is '${value}'")
  endif()
endfunction()
field(Package "^korvandel\n$")
field(Version "^6\\.71\n$")
# Computed from the programs' libraries: the C library and the curses library at least.
field(Depends "libc6 \\(>= [0-9.]+\\)")
field(Depends "libncursesw6")

set(root ${WORK}/root)
execute_process(COMMAND dpkg -x ${debs} ${root} RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg -x: ${status}\n${err}")
endif()
foreach(file usr/share/man/man1/korvandel.1.gz usr/share/man/man1/romtool.1.gz usr/share/man/man1/pagersim.1.gz
             usr/share/doc/korvandel/README.md usr/share/doc/korvandel/copyright
             usr/share/doc/korvandel/changelog.gz)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "${name} lacks ${file}")
  endif()
endforeach()
# The copyright file in the machine-readable form, with a paragraph for every file.
file(STRINGS ${root}/usr/share/doc/korvandel/copyright copyright)
list(GET copyright 0 format)
list(FIND copyright "Files: *" every)
if(every EQUAL -1 OR NOT format MATCHES "^Format: https://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/$")
  message(FATAL_ERROR "${name}: the copyright file is not in the machine-readable form:\n${copyright}")
endif()
# gzip -9n: no file name and no time stamp in the header (bytes 3..7 zero), the best
# compression flag (byte 8 is 2).
file(READ ${root}/usr/share/doc/korvandel/changelog.gz header LIMIT 9 HEX)
if(NOT header STREQUAL "1f8b08000000000002")
  message(FATAL_ERROR "${name}: changelog.gz is not made by gzip -9n: ${header}")
endif()

# Debian's own checks, pedantic: not one error or warning.
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --pedantic --display-info --tag-display-limit 0 ${debs}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" faults "${out}")
  if(faults OR NOT status MATCHES "^[01]$")
    message(FATAL_ERROR "lintian on ${name}: status ${status}\n${out}${err}")
  endif()
else()
  message(STATUS "lintian is not installed: the package's Debian checks are left out")
endif()

set(KORVANDEL ${root}/usr/bin/korvandel)
set(ROMTOOL ${root}/usr/bin/romtool)
set(PAGERSIM ${root}/usr/bin/pagersim)
include(${CMAKE_CURRENT_LIST_DIR}/programs_test.cmake)
execute_process(COMMAND ${ROMTOOL} check ${root}/usr/share/korvandel/examples/KESTREL.ROM
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^ok\nprotocol=POCSAG models=3 " OR NOT err STREQUAL "")
  message(FATAL_ERROR "packaged KESTREL.ROM: status ${status}\n${out}${err}")
endif()
