# quarnel_add_library(name SOURCES ... LIBS ...): one library per source folder.
function(quarnel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
endfunction()

# What every test runs with: the leak checker of sanitizer builds skips the process-lifetime caches
# of fontconfig and Qt WebEngine (ignored by builds without it).
set(QUARNEL_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan-suppressions.txt")

# quarnel_add_test(name SOURCES ... LIBS ... [LABELS ...]): one test program per folder.
function(quarnel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_compile_definitions(${name} PRIVATE QUARNEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${QUARNEL_TEST_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${QUARNEL_TEST_ENVIRONMENT}")
  endif()
endfunction()

# quarnel_add_bench(name SOURCES ... LIBS ...)
function(quarnel_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# quarnel_add_fuzz(name SOURCES ... LIBS ... SEEDS folder ...): a libFuzzer target under the
# fuzz preset; in every other build a program that replays the seed folders (relative to the
# current source folder) through the same entry point, run as a test, so that no target rots.
function(quarnel_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT ARG_SEEDS)
    message(FATAL_ERROR "fuzz target ${name} names no seeds")
  endif()
  if(QUARNEL_BUILD_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayMain.cpp)
    set(seeds)
    foreach(folder IN LISTS ARG_SEEDS)
      list(APPEND seeds ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    endforeach()
    add_test(NAME ${name}_seeds COMMAND ${name} ${seeds})
    set_tests_properties(${name}_seeds PROPERTIES LABELS fuzz ENVIRONMENT "${QUARNEL_TEST_ENVIRONMENT}")
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# quarnel_add_folder_library(name LIBS ...): a library of every .cpp in the current folder,
# so that several people can add units to one folder without editing the same list.
function(quarnel_add_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    quarnel_add_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# quarnel_add_folder_test(name LIBS ... [LABELS ...]): one test program of every .cpp in the
# current test folder.
function(quarnel_add_folder_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    quarnel_add_test(${name} SOURCES ${sources} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
  endif()
endfunction()
