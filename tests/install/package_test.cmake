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
             usr/share/doc/korvandel/README.md)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "${name} lacks ${file}")
  endif()
endforeach()

set(KORVANDEL ${root}/usr/bin/korvandel)
set(ROMTOOL ${root}/usr/bin/romtool)
set(PAGERSIM ${root}/usr/bin/pagersim)
include(${CMAKE_CURRENT_LIST_DIR}/programs_test.cmake)
execute_process(COMMAND ${ROMTOOL} check ${root}/usr/share/korvandel/examples/KESTREL.ROM
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^ok\nprotocol=POCSAG models=3 " OR NOT err STREQUAL "")
  message(FATAL_ERROR "packaged KESTREL.ROM: status ${status}\n${out}${err}")
endif()
