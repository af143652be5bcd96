# Runs romtool scramble / unscramble / check / dump over the sample maps and a broken map.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/../../support/expect_run.cmake)

foreach(name KESTREL HERON OSPREY MERLIN PLOVER AVOCET)
  string(TOLOWER ${name} lower)
  expect_run(0 ${ROMTOOL} scramble ${SOURCE}/examples/${lower}.txt ${WORK}/${name}.ROM)
  file(SHA256 ${WORK}/${name}.ROM made)
  file(SHA256 ${SOURCE}/examples/${name}.ROM stored)
  if(NOT made STREQUAL stored)
    message(FATAL_ERROR "${name}.ROM is not its source scrambled; run examples/regenerate.sh")
  endif()
  expect_run(0 ${ROMTOOL} unscramble ${WORK}/${name}.ROM ${WORK}/${lower}.txt)
  file(SHA256 ${WORK}/${lower}.txt back)
  file(SHA256 ${SOURCE}/examples/${lower}.txt source)
  if(NOT back STREQUAL source)
    message(FATAL_ERROR "${name}: unscramble does not give the source back")
  endif()
  expect_run(0 ${ROMTOOL} check ${WORK}/${name}.ROM)
  if(NOT out MATCHES "^ok\nprotocol=[A-Z]+ models=[0-9]+ items=[0-9]+ entries=[0-9:,]+ pool=[0-9]+/80000\n$")
    message(FATAL_ERROR "${name}: unexpected check output: ${out}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "${name}: check printed messages: ${err}")
  endif()
  expect_run(0 ${ROMTOOL} lint ${WORK}/${name}.ROM)
  if(NOT out MATCHES "ok \\([0-9]+ intended\\)\n$" OR out MATCHES "\\.ROM:[0-9]+: [^i]")
    message(FATAL_ERROR "${name}: lint is not clean: ${out}")
  endif()
  expect_run(0 ${ROMTOOL} dump ${WORK}/${name}.ROM)
  file(READ ${SOURCE}/tests/model/rommap/expected/${name}.dump expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${name}: dump differs from tests/model/rommap/expected/${name}.dump")
  endif()
endforeach()

# A broken map: the first message on standard error, exactly as the program shows it.
file(WRITE ${WORK}/broken.txt "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n[ROM_MAP]\n0x10:A\n0x11:A\n")
expect_run(0 ${ROMTOOL} scramble ${WORK}/broken.txt ${WORK}/BROKEN.ROM)
expect_run(1 ${ROMTOOL} check ${WORK}/BROKEN.ROM)
if(NOT err STREQUAL "Line:'5' Rom Map[rom_map]:Name'A'Double Definition\n" OR NOT out STREQUAL "")
  message(FATAL_ERROR "broken map: stdout '${out}' stderr '${err}'")
endif()
# A FLEX default that lies in no capcode range is refused as start-up refuses it.
file(READ ${SOURCE}/examples/osprey.txt osprey)
string(REPLACE "DEFAULT:1234583" "DEFAULT:2050000" gap "${osprey}")
file(WRITE ${WORK}/gap.txt "${gap}")
expect_run(0 ${ROMTOOL} scramble ${WORK}/gap.txt ${WORK}/GAP.ROM)
expect_run(1 ${ROMTOOL} check ${WORK}/GAP.ROM)
if(NOT err STREQUAL "No 1 Capcode Over Flow !\n" OR NOT out STREQUAL "")
  message(FATAL_ERROR "FLEX default in no range: stdout '${out}' stderr '${err}'")
endif()
expect_run(1 ${ROMTOOL} check ${WORK}/MISSING.ROM)
if(NOT err MATCHES "^CanNot File Open:.*MISSING.ROM: No such file or directory\n$")
  message(FATAL_ERROR "missing map: '${err}'")
endif()
expect_run(2 ${ROMTOOL} check)

# lint: each warning with the file and its line, exit 1; a map that does not load gives
# its message and 1; wrong arguments 2.
file(WRITE ${WORK}/lint.txt "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n[ROM_AREA]\nROM_AREA:0,0x0F\n[ROM_MAP]\n0x10:A\n")
expect_run(0 ${ROMTOOL} scramble ${WORK}/lint.txt ${WORK}/LINT.ROM)
expect_run(1 ${ROMTOOL} lint ${WORK}/LINT.ROM)
if(NOT out STREQUAL "${WORK}/LINT.ROM:6: item A (0x010-0x010) lies outside ROM_AREA 0x000-0x00F\n${WORK}/LINT.ROM:6: item A is used by no entry\n2 warnings (0 intended)\n")
  message(FATAL_ERROR "lint of a faulty map: '${out}'")
endif()
expect_run(1 ${ROMTOOL} lint ${WORK}/BROKEN.ROM)
if(NOT err STREQUAL "Line:'5' Rom Map[rom_map]:Name'A'Double Definition\n")
  message(FATAL_ERROR "lint of a broken map: '${err}'")
endif()
expect_run(2 ${ROMTOOL} lint)
expect_run(2 ${ROMTOOL} lint ${WORK}/LINT.ROM ${WORK}/LINT.ROM)
expect_run(2 ${ROMTOOL} check ${WORK}/BROKEN.ROM --bogus)

# Images through the codec: an erased image (512 bytes of 0xFF) encoded, saved as a
# data file and applied again gives the same image; a missing model, unreadable,
# oversized and unwritable files are refused.
string(ASCII 255 erased_byte)
string(REPEAT "${erased_byte}" 512 erased)
file(WRITE ${WORK}/erased.bin "${erased}")
file(SIZE ${WORK}/erased.bin erased_size)
if(NOT erased_size EQUAL 512)
  message(FATAL_ERROR "the erased image has ${erased_size} bytes")
endif()
foreach(pair OSPREY:OS-10:FLEX HERON:HR-1:POCSAG2)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 model)
  list(GET pair 2 system)
  expect_run(0 ${ROMTOOL} decode ${WORK}/${name}.ROM ${model} ${WORK}/erased.bin)
  if(NOT out MATCHES "^\\[")
    message(FATAL_ERROR "${name}: decode lists nothing: ${out}")
  endif()
  expect_run(0 ${ROMTOOL} encode ${WORK}/${name}.ROM ${model} ${WORK}/erased.bin ${WORK}/${name}.bin)
  file(SIZE ${WORK}/${name}.bin size)
  if(NOT size EQUAL 512)
    message(FATAL_ERROR "${name}: encode wrote ${size} bytes")
  endif()
  # The round trip goes over the map's defaults (a data file of no settings applied):
  # an erased image holds values no choice allows, which a load refuses.
  file(WRITE ${WORK}/${name}-none.txt
       "[SYSTEM]\r\nPAGING_SYSTEM :${system}\r\n[MODEL_NAME]\r\nMODELNAME :${model}\r\n[END]\r\n")
  expect_run(0 ${ROMTOOL} scramble ${WORK}/${name}-none.txt ${WORK}/${name}-none.DAT)
  expect_run(0 ${ROMTOOL} apply ${WORK}/${name}.ROM ${model} ${WORK}/${name}-none.DAT ${WORK}/${name}-defaults.bin)
  expect_run(0 ${ROMTOOL} data ${WORK}/${name}.ROM ${model} ${WORK}/${name}-defaults.bin ${WORK}/${name}.DAT)
  expect_run(0 ${ROMTOOL} apply ${WORK}/${name}.ROM ${model} ${WORK}/${name}.DAT ${WORK}/${name}-again.bin)
  file(SHA256 ${WORK}/${name}-defaults.bin first)
  file(SHA256 ${WORK}/${name}-again.bin again)
  if(NOT first STREQUAL again)
    message(FATAL_ERROR "${name}: image -> data file -> image changes the image")
  endif()
endforeach()
expect_run(1 ${ROMTOOL} decode ${WORK}/OSPREY.ROM OS-99 ${WORK}/erased.bin)
if(NOT err MATCHES "has no model OS-99\n$")
  message(FATAL_ERROR "missing model: '${err}'")
endif()
expect_run(1 ${ROMTOOL} decode ${WORK}/OSPREY.ROM OS-10 ${WORK}/MISSING.bin)
if(NOT err MATCHES "^romtool: cannot read .*MISSING.bin: ")
  message(FATAL_ERROR "missing image: '${err}'")
endif()
string(REPEAT "x" 513 oversized)
file(WRITE ${WORK}/oversized.bin "${oversized}")
expect_run(1 ${ROMTOOL} decode ${WORK}/OSPREY.ROM OS-10 ${WORK}/oversized.bin)
if(NOT err MATCHES "oversized.bin holds 513 bytes, not a 512-byte image; an image has exactly 512\n$")
  message(FATAL_ERROR "oversized image: '${err}'")
endif()
expect_run(1 ${ROMTOOL} encode ${WORK}/OSPREY.ROM OS-10 ${WORK}/erased.bin ${WORK}/no/such/dir/out.bin)
if(NOT err MATCHES "^romtool: cannot write ")
  message(FATAL_ERROR "unwritable image: '${err}'")
endif()

# Every command's failing statuses: 2 for wrong arguments (with its usage line), 1 for
# a missing input file or model; in neither case is an output file left behind.
set(missing ${WORK}/MISSING.bin)
set(out_file ${WORK}/never-written)
set(rows
  "2|scramble"
  "2|scramble|${WORK}/lint.txt"
  "2|scramble|${WORK}/lint.txt|${out_file}|extra"
  "1|scramble|${missing}|${out_file}"
  "2|unscramble|${WORK}/LINT.ROM"
  "1|unscramble|${missing}|${out_file}"
  "2|dump"
  "2|dump|${WORK}/LINT.ROM|--bogus"
  "1|dump|${WORK}/MISSING.ROM"
  "2|check|${WORK}/LINT.ROM|--ermes-d|extra"
  "2|decode|${WORK}/HERON.ROM|HR-1"
  "2|decode|${WORK}/HERON.ROM|HR-1|${missing}|extra"
  "1|decode|${WORK}/HERON.ROM|HR-9|${missing}"
  "2|encode|${WORK}/HERON.ROM|HR-1|${missing}"
  "1|encode|${WORK}/HERON.ROM|HR-1|${missing}|${out_file}"
  "1|encode|${WORK}/HERON.ROM|HR-9|${missing}|${out_file}"
  "1|encode|${WORK}/BROKEN.ROM|HR-1|${missing}|${out_file}"
  "2|data|${WORK}/HERON.ROM|HR-1|${missing}"
  "1|data|${WORK}/HERON.ROM|HR-1|${missing}|${out_file}"
  "1|data|${WORK}/HERON.ROM|HR-9|${missing}|${out_file}"
  "2|apply|${WORK}/HERON.ROM|HR-1|${missing}"
  "1|apply|${WORK}/HERON.ROM|HR-1|${WORK}/MISSING.DAT|${out_file}"
  "1|apply|${WORK}/HERON.ROM|HR-9|${WORK}/MISSING.DAT|${out_file}")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" args "${row}")
  list(POP_FRONT args status)
  list(GET args 0 command)
  expect_run(${status} ${ROMTOOL} ${args})
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "${row}: printed on standard output: '${out}'")
  endif()
  if(status EQUAL 2 AND NOT err MATCHES "usage: romtool ${command} ")
    message(FATAL_ERROR "${row}: no usage line: '${err}'")
  endif()
  if(status EQUAL 1 AND err STREQUAL "")
    message(FATAL_ERROR "${row}: no reason given")
  endif()
  if(EXISTS ${out_file})
    message(FATAL_ERROR "${row}: wrote ${out_file}")
  endif()
endforeach()
# Options that do not apply to the command are wrong arguments too.
expect_run(2 ${ROMTOOL} lint ${WORK}/LINT.ROM --ermes-d)
expect_run(2 ${ROMTOOL} decode ${WORK}/HERON.ROM HR-1 ${WORK}/erased.bin --ermes-d)
# --ermes-d on a map that is not ERMES changes nothing: the same verdict and summary.
expect_run(0 ${ROMTOOL} check ${WORK}/KESTREL.ROM)
set(plain_summary "${out}")
expect_run(0 ${ROMTOOL} check ${WORK}/KESTREL.ROM --ermes-d)
expect_equal("check --ermes-d of a FLEX map" "${out}" "${plain_summary}")
