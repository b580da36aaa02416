# One static library per layer of the tree, built from the sources that sit in
# its folders. A layer without sources yet is an interface library so that the
# ones above it can already name it.

set(PSM_INCLUDE_DIRS ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)

# psm_layer(NAME DIRS dir... [FLAT] [DEPS lib...])
#   FLAT: take only the sources directly inside each folder (no subfolders).
function(psm_layer name)
  cmake_parse_arguments(L "FLAT" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS L_DIRS)
    if(L_FLAT)
      file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    else()
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    endif()
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "$<BUILD_INTERFACE:${PSM_INCLUDE_DIRS}>")
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "$<BUILD_INTERFACE:${PSM_INCLUDE_DIRS}>")
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# psm_test_folder(NAME FOLDER LIBS lib...)
#   Every *_test.cpp below tests/FOLDER (not its subfolders) goes into the test
#   program NAME; files named *_long_test.cpp go into NAME_long, labelled
#   "long", for the big randomised comparisons.
#   NEEDS_PLUGIN: the program loads the built plug-in, so it is built after it.
function(psm_test_folder name folder)
  cmake_parse_arguments(T "NEEDS_PLUGIN" "" "LIBS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/support/*.cpp)
  set(long ${all})
  list(FILTER long INCLUDE REGEX "_long_test\\.cpp$")
  set(short ${all})
  list(FILTER short EXCLUDE REGEX "_long_test\\.cpp$")
  foreach(kind short long)
    if(NOT ${kind})
      continue()
    endif()
    set(exe ${name})
    if(kind STREQUAL "long")
      set(exe ${name}_long)
    endif()
    add_executable(${exe} ${${kind}} ${support})
    target_include_directories(${exe} PRIVATE ${PSM_INCLUDE_DIRS} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    if(T_NEEDS_PLUGIN)
      add_dependencies(${exe} psm_plugin)
    endif()
    target_compile_definitions(${exe} PRIVATE
      PSM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PSM_BINARY_DIR="${CMAKE_BINARY_DIR}"
      PSM_PLUGIN_PATH="${CMAKE_BINARY_DIR}/lib/libpsm_plugin.so")
    if(kind STREQUAL "long")
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS long)
    else()
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 120)
    endif()
  endforeach()
endfunction()
