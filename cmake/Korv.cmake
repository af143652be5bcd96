# korv_library(<folder> [DEPS folder...] [LIBS extra...])
# Builds every .cpp of src/<folder> into the static library korv_<folder>.
function(korv_library folder)
  cmake_parse_arguments(K "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  if(NOT srcs)  # a folder whose code has not landed yet still links
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/empty_${folder}.cpp)
    file(WRITE ${srcs} "")
  endif()
  add_library(korv_${folder} STATIC ${srcs})
  target_include_directories(korv_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  # The folders call each other in cycles; repeat the cycle often enough on the link line.
  set_property(TARGET korv_${folder} PROPERTY LINK_INTERFACE_MULTIPLICITY 6)
  foreach(dep IN LISTS K_DEPS)
    target_link_libraries(korv_${folder} PUBLIC korv_${dep})
  endforeach()
  if(K_LIBS)
    target_link_libraries(korv_${folder} PUBLIC ${K_LIBS})
  endif()
endfunction()

# korv_test(<name> SOURCES file... [DEPS folder...] [LIBS extra...])
# One GoogleTest executable, registered with ctest case by case.
function(korv_test name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  foreach(dep IN LISTS K_DEPS)
    target_link_libraries(${name} PRIVATE korv_${dep})
  endforeach()
  target_link_libraries(${name} PRIVATE ${K_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 120)
endfunction()
