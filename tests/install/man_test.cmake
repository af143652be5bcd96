# The manual pages render without a single warning from man or groff, carry the
# sections a reader looks for, and name every option and command the programs list
# in their own --help.  -DDOC= the pages' folder; -DKORVANDEL= -DROMTOOL= the programs.

set(ENV{MANWIDTH} 80)
set(ENV{LC_ALL} C.UTF-8)

function(render page)
  execute_process(COMMAND man --warnings -l ${DOC}/${page}
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man ${page}: status ${status}\n${warnings}")
  endif()
  execute_process(COMMAND groff -ww -z -man ${DOC}/${page} RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff ${page}: status ${status}\n${warnings}")
  endif()
  set(text "${text}" PARENT_SCOPE)
endfunction()

function(expect_in page text what)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${page} does not show '${what}'")
  endif()
endfunction()

foreach(page korvandel.1 romtool.1 pagersim.1)
  render(${page})
  foreach(section NAME SYNOPSIS DESCRIPTION ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO")
    expect_in(${page} "${text}" "\n${section}\n")
  endforeach()
  set(${page}_text "${text}")
endforeach()
expect_in(korvandel.1 "${korvandel.1_text}" "\nKEYS\n")
expect_in(korvandel.1 "${korvandel.1_text}" "\nFILES\n")

# Every option of korvandel --help (the word after the indent, e.g. -C<d> gives -C)
# heads a paragraph of the page's options.
execute_process(COMMAND ${KORVANDEL} --help OUTPUT_VARIABLE help)
string(REGEX MATCHALL "\n  -[-A-Za-z]+" options "${help}")
list(LENGTH options count)
if(count LESS 12)
  message(FATAL_ERROR "korvandel --help lists only ${count} options:\n${help}")
endif()
foreach(option IN LISTS options)
  string(STRIP "${option}" option)
  expect_in(korvandel.1 "${korvandel.1_text}" "\n       ${option}")
endforeach()

# Every command of romtool --help.
execute_process(COMMAND ${ROMTOOL} --help OUTPUT_VARIABLE help)
string(REGEX MATCHALL "\n  [a-z]+ " commands "${help}")
list(LENGTH commands count)
if(count LESS 8)
  message(FATAL_ERROR "romtool --help lists only ${count} commands:\n${help}")
endif()
foreach(command IN LISTS commands)
  string(STRIP "${command}" command)
  expect_in(romtool.1 "${romtool.1_text}" "\n       ${command} ")
endforeach()
