# cmake --install into a scratch prefix, then the programs, maps and pages from there.
# -DBUILD= the build tree; -DWORK= a scratch folder; -DSOURCE= the source tree.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install: ${status}\n${out}${err}")
endif()

set(samples KESTREL HERON OSPREY MERLIN PLOVER AVOCET)
set(expected bin/korvandel bin/romtool bin/pagersim share/doc/korvandel/README.md share/doc/korvandel/copyright
    share/doc/korvandel/changelog.gz)
foreach(page korvandel romtool pagersim)
  list(APPEND expected share/man/man1/${page}.1.gz)
endforeach()
foreach(name IN LISTS samples)
  string(TOLOWER ${name} lower)
  list(APPEND expected share/korvandel/examples/${name}.ROM share/korvandel/examples/${lower}.txt)
endforeach()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# Nothing else: no libraries, headers or test programs.
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed files: ${installed}\nexpected: ${expected}")
endif()

# The installed programs, run from a folder outside the build, on the installed maps.
set(KORVANDEL ${prefix}/bin/korvandel)
set(ROMTOOL ${prefix}/bin/romtool)
set(PAGERSIM ${prefix}/bin/pagersim)
include(${CMAKE_CURRENT_LIST_DIR}/programs_test.cmake)
foreach(name IN LISTS samples)
  execute_process(COMMAND ${ROMTOOL} check ${prefix}/share/korvandel/examples/${name}.ROM
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^ok\n" OR NOT err STREQUAL "")
    message(FATAL_ERROR "installed ${name}.ROM: status ${status}\n${out}${err}")
  endif()
  # An installed map equals the one in the source tree.
  file(SHA256 ${prefix}/share/korvandel/examples/${name}.ROM got)
  file(SHA256 ${SOURCE}/examples/${name}.ROM want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "installed ${name}.ROM differs from examples/${name}.ROM")
  endif()
endforeach()
set(ENV{MANWIDTH} 80)
execute_process(COMMAND man -l ${prefix}/share/man/man1/romtool.1.gz
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "romtool - check, list and convert ROM maps")
  message(FATAL_ERROR "installed romtool.1.gz: status ${status}\n${out}${err}")
endif()
