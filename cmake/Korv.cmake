# korv_layers()
# Reads the "layer NAME [over LAYER...]" lines of src/layers.txt into KORV_LAYERS (and
# KORV_OVER_<layer>, the layers each may include) and makes the static library
# korv_<layer> of each; the layer folders' korv_library calls fill them.
function(korv_layers)
  file(STRINGS ${CMAKE_SOURCE_DIR}/src/layers.txt lines)
  set(layers)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "--.*" "" line "${line}")
    if(line MATCHES "^layer +([A-Za-z_]+)(.*)$")
      set(layer ${CMAKE_MATCH_1})
      string(REGEX REPLACE "^ *over +" "" over "${CMAKE_MATCH_2}")
      separate_arguments(over UNIX_COMMAND "${over}")
      list(APPEND layers ${layer})
      set_property(GLOBAL PROPERTY KORV_OVER_${layer} ${over})
    endif()
  endforeach()
  foreach(layer IN LISTS layers)
    add_library(korv_${layer} STATIC)
    target_include_directories(korv_${layer} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  endforeach()
  set_property(GLOBAL PROPERTY KORV_LAYERS ${layers})
endfunction()

# korv_library(LAYER <layer> [DEPS layer...] [LIBS target...])
# Puts every .cpp of src/<layer> and its subfolders into the library korv_<layer>: the
# folder is the layer. DEPS are the layers its files include, each one that
# src/layers.txt lets it include (scripts/check_layers.py holds them to the includes).
function(korv_library)
  cmake_parse_arguments(K "" "LAYER" "DEPS;LIBS" ${ARGN})
  get_property(layers GLOBAL PROPERTY KORV_LAYERS)
  if(NOT "${K_LAYER}" IN_LIST layers)
    message(FATAL_ERROR "korv_library: LAYER '${K_LAYER}' is not in src/layers.txt")
  endif()
  if(K_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korv_library: unknown arguments ${K_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL "${CMAKE_SOURCE_DIR}/src/${K_LAYER}")
    message(FATAL_ERROR "korv_library: LAYER ${K_LAYER} is called from ${CMAKE_CURRENT_SOURCE_DIR}, not src/${K_LAYER}")
  endif()
  get_property(over GLOBAL PROPERTY KORV_OVER_${K_LAYER})
  foreach(dep IN LISTS K_DEPS)
    if(NOT dep IN_LIST over)
      message(FATAL_ERROR "korv_library: layer ${K_LAYER} cannot depend on '${dep}' (src/layers.txt: over ${over})")
    endif()
  endforeach()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    target_sources(korv_${K_LAYER} PRIVATE ${srcs})
  endif()
  foreach(dep IN LISTS K_DEPS)
    target_link_libraries(korv_${K_LAYER} PUBLIC korv_${dep})
  endforeach()
  if(K_LIBS)
    target_link_libraries(korv_${K_LAYER} PUBLIC ${K_LIBS})
  endif()
endfunction()

# korv_own_test_homes()
# Every test the suite registers runs through tests/support/own_home.sh: a HOME, XDG
# folders and KORVANDEL_BACKUP_DIR of its own, so no test reaches the user's files.
# korv_test puts its executables behind it; add_test is wrapped (from here on) to put
# every other command behind it too, so a new test cannot go without.
function(korv_own_test_homes)
  set(KORV_TEST_HOMES ${CMAKE_BINARY_DIR}/Testing/homes)
  configure_file(${CMAKE_SOURCE_DIR}/tests/support/own_home.sh.in ${CMAKE_BINARY_DIR}/own_home.sh @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set_property(GLOBAL PROPERTY KORV_TEST_LAUNCHER ${CMAKE_BINARY_DIR}/own_home.sh)
endfunction()

# add_test(NAME <name> COMMAND <command> [arg...] [WORKING_DIRECTORY dir] [CONFIGURATIONS ...]
#          [COMMAND_EXPAND_LISTS])
# The built-in command, with the command run through the own-HOME launcher once
# korv_own_test_homes has made it.
function(add_test)
  cmake_parse_arguments(T "COMMAND_EXPAND_LISTS" "NAME;WORKING_DIRECTORY" "COMMAND;CONFIGURATIONS" ${ARGN})
  get_property(launcher GLOBAL PROPERTY KORV_TEST_LAUNCHER)
  if(NOT T_NAME OR NOT T_COMMAND OR T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_test: only add_test(NAME <name> COMMAND <command> ...) is supported here")
  endif()
  set(command ${T_COMMAND})
  if(launcher)
    # Behind the launcher a target is no longer the first word, where ctest would
    # have put its file in.
    list(GET command 0 program)
    if(TARGET ${program})
      list(POP_FRONT command)
      list(PREPEND command "$<TARGET_FILE:${program}>")
    endif()
    list(PREPEND command ${launcher})
  endif()
  set(extra)
  if(T_WORKING_DIRECTORY)
    list(APPEND extra WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  endif()
  if(T_CONFIGURATIONS)
    list(APPEND extra CONFIGURATIONS ${T_CONFIGURATIONS})
  endif()
  if(T_COMMAND_EXPAND_LISTS)
    list(APPEND extra COMMAND_EXPAND_LISTS)
  endif()
  _add_test(NAME ${T_NAME} COMMAND ${command} ${extra})
endfunction()

# korv_test(<name> SOURCES file... [DEPS layer...] [LIBS extra...] [WAITS seconds])
# One GoogleTest executable, registered with ctest case by case, each case run with a
# HOME of its own (korv_own_test_homes). WAITS: about how long one of its cases spends
# waiting on the link's pauses; ctest starts the dearest cases first, so on a fresh build
# tree (no timings of an earlier run) the long waits do not start last.
function(korv_test name)
  cmake_parse_arguments(K "" "WAITS" "SOURCES;DEPS;LIBS" ${ARGN})
  if(NOT K_WAITS)
    set(K_WAITS 0)
  endif()
  add_executable(${name} ${K_SOURCES})
  get_property(launcher GLOBAL PROPERTY KORV_TEST_LAUNCHER)
  if(NOT launcher)
    message(FATAL_ERROR "korv_test: call korv_own_test_homes() first")
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${launcher})
  # Test headers are included as "tests/...", so that none can shadow a program header.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  foreach(dep IN LISTS K_DEPS)
    target_link_libraries(${name} PRIVATE korv_${dep})
  endforeach()
  target_link_libraries(${name} PRIVATE ${K_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A test's own code is built without optimisation whatever the build type: the program's
  # libraries and tools it checks keep the build's flags, and the tests build in half the time
  # (fortification needs optimisation, so it is left to the program).
  target_compile_options(${name} PRIVATE -O0 -U_FORTIFY_SOURCE)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 120 COST ${K_WAITS})
endfunction()
