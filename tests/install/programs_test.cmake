# What a user sees first from the three programs: the versions, and an illegal option
# answered with the program's own line on standard output and a hint on standard error.
# -DKORVANDEL= -DROMTOOL= -DPAGERSIM= name the programs to run (built or installed).

include(${CMAKE_CURRENT_LIST_DIR}/../support/expect_run.cmake)

expect_run(0 ${KORVANDEL} --version)
expect_equal("korvandel --version" "${out}" "KORVANDEL 6.71\n")
expect_run(0 ${ROMTOOL} --version)
expect_equal("romtool --version" "${out}" "romtool 6.71\n")
expect_run(0 ${PAGERSIM} --version)
expect_equal("pagersim --version" "${out}" "pagersim 6.71\n")

expect_run(1 ${KORVANDEL} -M -R0 -J)
expect_equal("korvandel -R0 on standard output" "${out}" "Illegal option!! :[-R0] \n")
expect_equal("korvandel -R0 on standard error" "${err}"
  "korvandel: -R0: -R takes a receive time-out n from 1 to 650 (n x 100 polls of 10 ms), e.g. -R10; korvandel --help lists the options\n")
expect_run(1 ${KORVANDEL} KESTREL.ROM)
expect_equal("korvandel KESTREL.ROM on standard output" "${out}" "Illegal option!! :[KESTREL.ROM] \n")
if(NOT err MATCHES "^korvandel: KESTREL.ROM: not an option.*korvandel --help lists the options\n$")
  message(FATAL_ERROR "korvandel KESTREL.ROM on standard error: '${err}'")
endif()
