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

# Every word a program's --help lists (matched by `regex`, at least `least` of them)
# heads a paragraph of its page: an option or a command at the paragraph indent.
function(expect_help_in_page program page regex least after)
  execute_process(COMMAND ${program} --help OUTPUT_VARIABLE help)
  string(REGEX MATCHALL "${regex}" words "${help}")
  list(LENGTH words count)
  if(count LESS least)
    message(FATAL_ERROR "${program} --help lists only ${count} items:\n${help}")
  endif()
  foreach(word IN LISTS words)
    string(STRIP "${word}" word)
    expect_in(${page} "${${page}_text}" "\n       ${word}${after}")
  endforeach()
endfunction()

# Options of korvandel (-C<d> gives -C), commands of romtool.
expect_help_in_page(${KORVANDEL} korvandel.1 "\n  -[-A-Za-z]+" 12 "")
expect_help_in_page(${ROMTOOL} romtool.1 "\n  [a-z]+ " 9 " ")
