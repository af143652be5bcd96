# romtool check and lint refuse what the program refuses at start-up: a map that lacks
# a part every map needs (also when it is cut off) or holds a number its field cannot
# keep. Each gives the reader's message on standard error and exit status 1.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/../../support/expect_run.cmake)

set(head "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n[MODEL_NAME]\nM1,0x31\n")
set(area "[ROM_AREA]\nROM_AREA:0,0x1FF\n")
set(items "[ROM_MAP]\n0x10:A\n")
# name | plain map | message
set(cases
  "no-paging-system|[SYSTEM]\nFILEVERSION:1\n${area}${items}|No Description of PAGING_SYSTEM"
  "no-rom-area|${head}${items}|No Description of ROM_AREA"
  "no-items|${head}${area}[ROM_MAP]\n|No Description of ROM_MAP Section"
  "area-overflow|${head}[ROM_AREA]\nROM_AREA:0x000,0xFFFFFFFFFFFFFFFFFFFF\n${items}|Line:'6' Rom Map[rom_area]:Grammer Error"
  "area-past-field|${head}[ROM_AREA]\nROM_AREA:0x000,0x10000\n${items}|Line:'6' Rom Map[rom_area]:Grammer Error"
  "bit-rate-past-field|${head}[PROTOCOL]\nBIT_RATE:65536\n${area}${items}|Line:'6' Rom Map[protocol]:Grammer Error")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 plain)
  list(GET parts 2 message)
  string(REPLACE "\\n" "\n" plain "${plain}")
  file(WRITE ${WORK}/${name}.txt "${plain}")
  expect_run(0 ${ROMTOOL} scramble ${WORK}/${name}.txt ${WORK}/${name}.ROM)
  foreach(command check lint)
    expect_run(1 ${ROMTOOL} ${command} ${WORK}/${name}.ROM)
    expect_equal("${command} ${name}: standard error" "${err}" "${message}\n")
    expect_equal("${command} ${name}: standard output" "${out}" "")
  endforeach()
endforeach()

# The sample map cut to 500 bytes, inside its [ROM_AREA].
file(READ ${SOURCE}/examples/KESTREL.ROM kestrel)
string(SUBSTRING "${kestrel}" 0 500 cut)
file(WRITE ${WORK}/CUT.ROM "${cut}")
file(SIZE ${WORK}/CUT.ROM size)
expect_equal("cut map size" "${size}" "500")
foreach(command check lint)
  expect_run(1 ${ROMTOOL} ${command} ${WORK}/CUT.ROM)
  expect_equal("${command} of the cut map" "${err}" "No Description of ROM_MAP Section\n")
endforeach()

# Data files: a stopping error of the load names its line and key, or the model the
# file is for, on the line after "Load File Error"; a value the entry takes loads.
expect_run(0 ${ROMTOOL} scramble ${SOURCE}/examples/kestrel.txt ${WORK}/KESTREL.ROM)
set(head "[SYSTEM]\r\nPAGING_SYSTEM :POCSAG\r\n[MODEL_NAME]\r\nMODELNAME :KP-100\r\n[DATA]\r\n")
# name | data lines after the head | exit status | standard error
set(cases
  "fixed-value|SERIES:0x4b\r\n|0|Successful\n"
  "fixed-other|SERIES:ZZZZ\r\n|1|Load File Error\nline 6: SERIES:ZZZZ is no value the entry allows\n"
  "twice|SERIES:0X4B\r\nSERIES:0X4B\r\n|1|Load File Error\nline 7: SERIES is given twice (first on line 6)\n"
  "unknown-key|NOPE:1\r\n|1|Load File Error\nline 6: the model has no entry NOPE\n")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 lines)
  list(GET parts 2 status)
  list(GET parts 3 expected)
  file(WRITE ${WORK}/${name}-plain.dat "${head}${lines}[END]\r\n")
  expect_run(0 ${ROMTOOL} scramble ${WORK}/${name}-plain.dat ${WORK}/${name}.DAT)
  expect_run(${status} ${ROMTOOL} apply ${WORK}/KESTREL.ROM KP-100 ${WORK}/${name}.DAT ${WORK}/${name}.bin)
  expect_equal("apply ${name}: standard error" "${err}" "${expected}")
endforeach()
file(WRITE ${WORK}/other-model-plain.dat "[SYSTEM]\r\nPAGING_SYSTEM :POCSAG\r\n[MODEL_NAME]\r\nMODELNAME :KP-999\r\n[END]\r\n")
expect_run(0 ${ROMTOOL} scramble ${WORK}/other-model-plain.dat ${WORK}/other-model.DAT)
expect_run(1 ${ROMTOOL} apply ${WORK}/KESTREL.ROM KP-100 ${WORK}/other-model.DAT ${WORK}/other-model.bin)
expect_equal("apply of another model's file" "${err}" "Load File Error\nline 4: the file is for the model KP-999, not KP-100\n")
