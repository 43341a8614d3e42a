# The link option of the shared libraries that must resolve every symbol themselves; not where
# clang's sanitizer runtime lives only in the programs (the fuzz preset).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(QUARNEL_NO_UNDEFINED "")
else()
  set(QUARNEL_NO_UNDEFINED -Wl,--no-undefined)
endif()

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

# Test entries: by default one ctest entry per test program (or per shard of it), so that Qt and
# Qt WebEngine start once per program and GoogleTest reports its own cases; with
# QUARNEL_TEST_PER_CASE (the dev preset) one entry per case, for `ctest -R Suite.Case`.
option(QUARNEL_TEST_PER_CASE "One ctest entry per GoogleTest case" OFF)

# quarnel_register_tests(name [LABELS ...] [ENVIRONMENT ...] [SHARDS n]): the ctest entries of
# the GoogleTest program ${name}. SHARDS splits a long program into n processes run side by side.
function(quarnel_register_tests name)
  cmake_parse_arguments(ARG "" "SHARDS" "LABELS;ENVIRONMENT" ${ARGN})
  set(environment ${QUARNEL_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
  # Chromium inside libQt6WebEngineCore frees objects through a base without a virtual destructor
  # of the same size; the address sanitizer cannot skip that check by library, so programs that
  # start the browser go without it (every other program keeps it). The option is added to the
  # caller's ASAN_OPTIONS (scripts/test --asan sets its own), not put in their place.
  set(modification "")
  if("webengine" IN_LIST ARG_LABELS)
    set(modification ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
  endif()
  if(QUARNEL_TEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${environment}" ${modification})
    return()
  endif()
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${environment}"
      ${modification} TIMEOUT 1800)
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}/${shard} COMMAND ${name})
    # The long programs are the sharded ones: they start first.
    set_tests_properties(${name}/${shard} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 1800 COST 1000
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}"
      ${modification})
  endforeach()
endfunction()

# quarnel_add_test(name SOURCES ... LIBS ... [LABELS ...] [ENVIRONMENT ...] [SHARDS n] [OWN_MAIN]):
# one test program per folder; OWN_MAIN for a program whose main() makes the application object.
# QUARNEL_TEST_CXX_FLAGS (the ci preset's -O0) compile the test units only: the code they test
# keeps its own flags, while GoogleTest's expansions compile a tenth faster unoptimised.
set(QUARNEL_TEST_CXX_FLAGS "" CACHE STRING "Extra compile flags of the test programs' own units")
function(quarnel_add_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "SHARDS" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_options(${name} PRIVATE -Wall -Wextra ${QUARNEL_TEST_CXX_FLAGS})
  target_link_libraries(${name} PRIVATE quarnel_test_paths)
  quarnel_register_tests(${name} LABELS ${ARG_LABELS} ENVIRONMENT ${ARG_ENVIRONMENT} SHARDS ${ARG_SHARDS})
endfunction()

# The source tree reaches tests through one unit of the library quarnel_test_paths (SourceDir() of
# tests/TestPaths.h), made once in the top folder.
function(quarnel_add_test_paths_library)
  configure_file(${PROJECT_SOURCE_DIR}/tests/TestSourceDir.cpp.in
    ${PROJECT_BINARY_DIR}/test-paths/TestSourceDir.cpp @ONLY)
  add_library(quarnel_test_paths STATIC ${PROJECT_BINARY_DIR}/test-paths/TestSourceDir.cpp)
endfunction()

# quarnel_test_paths(target name path [name path ...]): what BuiltPath(name) answers in target,
# written into one generated unit of it ($<TARGET_FILE:...> and build folders welcome). Once per
# target.
function(quarnel_test_paths target)
  set(pairs ${ARGN})
  if(NOT pairs)
    message(FATAL_ERROR "quarnel_test_paths(${target}) names no paths")
  endif()
  set(rows "")
  while(pairs)
    list(POP_FRONT pairs name path)
    string(APPEND rows "      {\"${name}\", \"${path}\"},\n")
  endwhile()
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(GENERATE OUTPUT ${unit} CONTENT "#include \"tests/TestPaths.h\"

#include <stdexcept>

const char* test_paths::BuiltPath(std::string_view name) {
  struct TEntry {
    std::string_view Name;
    const char* Path;
  };
  static const TEntry Paths[] = {
${rows}  };
  for (const TEntry& entry : Paths)
    if (entry.Name == name) return entry.Path;
  throw std::logic_error(\"The build names no path \" + std::string(name) + \" for this test program.\");
}
")
  target_sources(${target} PRIVATE ${unit})
endfunction()

# quarnel_add_road_test(name SOURCES ... [SHARDS n] [LABELS ...] [ENVIRONMENT ...] [SHOTS folder]
# [PATHS name path ...]): a test program walked on the user's driver over the real program, the
# stand-in binary and its helpers. LABELS gain webengine where they lack it; SHOTS (the failed steps' screenshots)
# defaults to road-shots in the current build folder; PATHS adds its own BuiltPath names.
function(quarnel_add_road_test name)
  cmake_parse_arguments(ARG "" "SHARDS;SHOTS" "SOURCES;LABELS;ENVIRONMENT;PATHS" ${ARGN})
  if(NOT ARG_SHOTS)
    set(ARG_SHOTS ${CMAKE_CURRENT_BINARY_DIR}/road-shots)
  endif()
  if(NOT "webengine" IN_LIST ARG_LABELS)
    list(APPEND ARG_LABELS webengine)
  endif()
  # Freed memory is scribbled at once, so that a window freeing what Qt still uses (a list
  # rebuilt from its own change handler) crashes its road instead of passing by luck.
  quarnel_add_test(${name} SOURCES ${ARG_SOURCES}
    LIBS quarnel_test_driver
    LABELS ${ARG_LABELS} SHARDS ${ARG_SHARDS}
    ENVIRONMENT ${ARG_ENVIRONMENT} MALLOC_PERTURB_=165 GLIBC_TUNABLES=glibc.malloc.tcache_count=0)
  quarnel_test_paths(${name}
    programs ${QUARNEL_PROGRAM_DIR}
    localservice $<TARGET_FILE:localservice>
    seedconnection $<TARGET_FILE:seedconnection>
    regsvr $<TARGET_FILE:quarnel-regsvr>
    Xformix $<TARGET_FILE:Xformix>
    shots ${ARG_SHOTS}
    ${ARG_PATHS})
  add_dependencies(${name} quarnel_data TarvixBrowser Xformix localservice seedconnection quarnel-regsvr)
  # Custom reports load the report library from beside the running program.
  if(TARGET Tabulary)
    add_dependencies(${name} Tabulary)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Tabulary> $<TARGET_FILE_DIR:${name}>/)
  endif()
endfunction()

# quarnel_add_bench(name SOURCES ... LIBS ...)
function(quarnel_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# quarnel_add_fuzz(name SOURCES ... LIBS ... SEEDS folder ... [UNITS_OF lib ...]): a libFuzzer
# target under the fuzz preset; in every other build a program that replays the seed folders
# (relative to the current source folder) through the same entry point, run as a test, so that no
# target rots. UNITS_OF names the libraries of the product units SOURCES compiles in: the replay
# program links them instead of compiling those units once more.
function(quarnel_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SEEDS;UNITS_OF" ${ARGN})
  if(NOT ARG_SEEDS)
    message(FATAL_ERROR "fuzz target ${name} names no seeds")
  endif()
  if(QUARNEL_BUILD_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    if(ARG_UNITS_OF)
      list(FILTER ARG_SOURCES EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/(platform|GLOBAL|client)/")
      list(PREPEND ARG_LIBS ${ARG_UNITS_OF})
    endif()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayMain.cpp)
    set(seeds)
    foreach(folder IN LISTS ARG_SEEDS)
      list(APPEND seeds ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    endforeach()
    add_test(NAME ${name}_seeds COMMAND ${name} ${seeds})
    # Undefined behaviour stops a replay, as it stops the fuzzer (-fno-sanitize-recover there).
    set_tests_properties(${name}_seeds PROPERTIES LABELS fuzz
      ENVIRONMENT "${QUARNEL_TEST_ENVIRONMENT};UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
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

# quarnel_add_folder_test(name LIBS ... [LABELS ...] [ENVIRONMENT ...] [SHARDS n] [OWN_MAIN]):
# one test program of every .cpp in the current test folder.
function(quarnel_add_folder_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "SHARDS" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    set(own_main)
    if(ARG_OWN_MAIN)
      set(own_main OWN_MAIN)
    endif()
    quarnel_add_test(${name} SOURCES ${sources} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS}
      ENVIRONMENT ${ARG_ENVIRONMENT} SHARDS ${ARG_SHARDS} ${own_main})
  endif()
endfunction()
