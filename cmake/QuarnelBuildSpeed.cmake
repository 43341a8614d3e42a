# What keeps a cold build on a small machine short: a fast linker, precompiled headers shared
# across targets, and a compiler cache that still hits with them. Included by the top
# CMakeLists.txt before any target; quarnel_precompile_all() runs once every folder is added,
# so that each target, however it was made, gets its shared header without asking.

include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# The linker: mold, else lld, else the default one (QUARNEL_LINKER=default keeps the default).
set(QUARNEL_LINKER "auto" CACHE STRING "Linker: auto, mold, lld or default")
if(NOT QUARNEL_LINKER STREQUAL "default" AND NOT CMAKE_CXX_FLAGS MATCHES "-fuse-ld=")
  if(QUARNEL_LINKER STREQUAL "auto")
    set(candidates mold lld)
  else()
    set(candidates ${QUARNEL_LINKER})
  endif()
  foreach(linker IN LISTS candidates)
    cmake_push_check_state(RESET)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=${linker})
    check_cxx_source_compiles("int main() { return 0; }" QUARNEL_HAVE_LD_${linker})
    cmake_pop_check_state()
    if(QUARNEL_HAVE_LD_${linker})
      add_link_options(-fuse-ld=${linker})
      message(STATUS "Linking with ${linker}")
      break()
    endif()
  endforeach()
endif()

# A target's moc step (and so every compile of the target) would wait until each library it
# links is built; moc reads only the source tree, so on a small machine the compiles of a target
# may start beside its dependencies' own.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Precompiled headers: a few shared ones (library, program or test program, with or without Qt
# Widgets; a program with Qt is -fPIC like a library and shares the library's), each
# built once by a small holder target and reused by every target of the same kind. A target
# opts out with set_property(TARGET t PROPERTY QUARNEL_NO_PCH ON).
# Off by default: measured on a loaded 8-core machine the shared headers saved a fifth of the
# compiler's user time but their loading cost as much system time again (about 6% net).
option(QUARNEL_PCH "Share precompiled headers across targets" OFF)

# The compiler cache keeps hitting with precompiled headers only when told to trust their time
# stamps and to hash the header through the pch pragma.
get_property(launcher CACHE CMAKE_CXX_COMPILER_LAUNCHER PROPERTY VALUE)
if(QUARNEL_PCH AND launcher MATCHES "(^|/)ccache$")
  foreach(lang C CXX)
    set(CMAKE_${lang}_COMPILER_LAUNCHER
      env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ccache)
  endforeach()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
  endif()
endif()

# Several pkg-config packages (GLib's) compile with -pthread and _LARGEFILE64_SOURCE, which the
# C library's headers read: a shared header built without them would be refused by their units.
# Set everywhere (they only add declarations), they let every unit use the header of its kind.
if(QUARNEL_PCH)
  add_compile_definitions(_LARGEFILE64_SOURCE)
  add_compile_options(-pthread)
endif()

set(QUARNEL_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <iomanip> <iostream> <map> <memory> <mutex> <optional> <set> <sstream>
  <stdexcept> <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector>)
set(QUARNEL_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)
set(QUARNEL_PCH_QT
  <QApplication> <QCheckBox> <QComboBox> <QCoreApplication> <QDateEdit> <QGridLayout>
  <QGroupBox> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMouseEvent>
  <QPainter> <QPixmap> <QPlainTextEdit> <QPointer> <QPushButton> <QRadioButton> <QSpinBox>
  <QSplitter> <QStackedWidget> <QString> <QStringList> <QTimer> <QToolBar> <QToolButton>
  <QTreeWidget> <QVBoxLayout> <QVariant> <QWidget>)

# Link items that bring Qt Widgets (and so its include folders and -fPIC) into a target.
set(QUARNEL_QT_WIDGETS_REGEX "^Qt6::(Widgets|WebEngineWidgets|Charts|PrintSupport|OpenGLWidgets|PdfWidgets|SvgWidgets)$")

# Whether target ${target} links Qt Widgets, directly or through the project's own libraries.
function(_quarnel_links_widgets target out)
  set(seen)
  set(todo ${target})
  set(found OFF)
  while(todo AND NOT found)
    list(POP_FRONT todo item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "${QUARNEL_QT_WIDGETS_REGEX}")
      set(found ON)
    elseif(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      if(NOT imported)
        get_target_property(type ${item} TYPE)
        get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
        if(libs)
          list(APPEND todo ${libs})
        endif()
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
          get_target_property(libs ${item} LINK_LIBRARIES)
          if(libs)
            list(APPEND todo ${libs})
          endif()
        endif()
      endif()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The holder targets, made in the top folder after GoogleTest and before the folders.
function(quarnel_add_pch_holders)
  if(NOT QUARNEL_PCH)
    return()
  endif()
  set(holder_source ${PROJECT_SOURCE_DIR}/cmake/pch/PchHolder.cpp)
  set(holder_main ${PROJECT_SOURCE_DIR}/cmake/pch/PchHolderMain.cpp)
  set_source_files_properties(${holder_main} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  set(kinds lib exe)
  if(QUARNEL_BUILD_TESTS)
    list(APPEND kinds test)
  endif()
  set(qt OFF)
  if(QUARNEL_BUILD_UI)
    find_package(Qt6 QUIET COMPONENTS Widgets)
    if(Qt6Widgets_FOUND)
      set(qt ON)
    endif()
  endif()
  foreach(kind IN LISTS kinds)
    foreach(flavour std qt)
      if(flavour STREQUAL "qt" AND (NOT qt OR kind STREQUAL "exe"))
        continue()
      endif()
      set(holder quarnel_pch_${kind}_${flavour})
      if(kind STREQUAL "lib")
        add_library(${holder} STATIC ${holder_source})
      else()
        add_executable(${holder} ${holder_source} ${holder_main})
      endif()
      if(kind STREQUAL "test")
        target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock)
      endif()
      target_compile_options(${holder} PRIVATE -Wall -Wextra)
      set(headers ${QUARNEL_PCH_STD})
      if(kind STREQUAL "test")
        list(APPEND headers ${QUARNEL_PCH_GTEST})
      endif()
      if(flavour STREQUAL "qt")
        target_link_libraries(${holder} PRIVATE Qt6::Widgets)
        list(APPEND headers ${QUARNEL_PCH_QT})
      endif()
      target_precompile_headers(${holder} PRIVATE ${headers})
      set_property(TARGET ${holder} PROPERTY QUARNEL_NO_PCH ON)
    endforeach()
  endforeach()
endfunction()

function(_quarnel_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _quarnel_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every C++ target gets the shared header of its kind: test programs (they link GoogleTest) the
# test one, other targets the library one; with Qt Widgets, the Qt flavour.
function(quarnel_precompile_all)
  if(NOT QUARNEL_PCH)
    return()
  endif()
  _quarnel_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(skip ${target} QUARNEL_NO_PCH)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(skip OR own OR reuse)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    if(NOT sources)
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    _quarnel_links_widgets(${target} widgets)
    set(kind lib)
    if(type STREQUAL "EXECUTABLE" AND libs MATCHES "GTest::")
      set(kind test)
    elseif(type STREQUAL "EXECUTABLE" AND NOT widgets)
      set(kind exe)
    endif()
    set(flavour std)
    if(widgets)
      set(flavour qt)
    endif()
    if(TARGET quarnel_pch_${kind}_${flavour})
      set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM quarnel_pch_${kind}_${flavour})
    endif()
  endforeach()
endfunction()

# Unity batches (CMake's UNITY_BUILD): about 16 units of a target compiled as one, which saves
# the repeated parsing of Qt, GoogleTest and the project's headers. On under the ci preset only;
# the other presets compile unit by unit. Units and targets that cannot share a batch are listed
# in cmake/UnityExclusions.cmake (see cmake/BuildTimes.md).
option(QUARNEL_UNITY "Compile each target's units in batches" OFF)
set(QUARNEL_UNITY_BATCH_SIZE 16 CACHE STRING "Units in one unity batch")
include(UnityExclusions)
include(UnityApart OPTIONAL)

# CMake's batch files include their units by absolute path, so __FILE__ (assertions, GoogleTest's
# locations) would name this clone's folder and another clone would miss the compiler cache. Mapped
# to the path from the source root; ccache makes the line markers relative itself.
if(QUARNEL_UNITY)
  add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
endif()

# Run once every folder is added: every target of the project with two or more C++ units
# compiles in batches, except the listed targets and units. The other units go in order into
# batches of QUARNEL_UNITY_BATCH_SIZE; a listed unit compiles alone unless cmake/UnityApart.cmake
# puts it in a batch of listed units that do not clash with each other (scripts/check-unity
# --write fills that file; scripts/check-unity checks every batch the build holds).
function(quarnel_unity_all)
  if(NOT QUARNEL_UNITY)
    return()
  endif()
  foreach(row IN LISTS QUARNEL_UNITY_APART)
    string(REPLACE "|" ";" parts "${row}")
    list(GET parts 0 apart_target)
    list(GET parts 1 apart_unit)
    list(GET parts 2 apart_group)
    string(MAKE_C_IDENTIFIER "${apart_target}|${apart_unit}" key)
    set(apart_${key} ${apart_group})
  endforeach()
  _quarnel_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(listed ${QUARNEL_UNITY_SKIP_UNITS})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
        OR target IN_LIST QUARNEL_UNITY_SKIP_TARGETS)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(regular)
    set(apart)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE full)
      cmake_path(RELATIVE_PATH full BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${full} NORMALIZE generated)
      if(generated)
        # Units the build writes (the test programs' paths) name this clone's folders: alone,
        # they keep the rest of their batch hitting the cache of another clone.
        continue()
      elseif(relative IN_LIST QUARNEL_UNITY_SKIP_UNITS)
        list(REMOVE_ITEM listed ${relative})
        string(MAKE_C_IDENTIFIER "${target}|${relative}" key)
        if(DEFINED apart_${key})
          list(APPEND apart "${full}|${apart_${key}}")
        endif()
      else()
        list(APPEND regular ${full})
      endif()
    endforeach()
    list(LENGTH regular regular_count)
    list(LENGTH apart apart_count)
    math(EXPR units "${regular_count} + ${apart_count}")
    if(units LESS 2)
      continue()
    endif()
    # Units without a group (the listed ones, the generated ones) compile alone.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    set(index 0)
    foreach(full IN LISTS regular)
      math(EXPR batch "${index} / ${QUARNEL_UNITY_BATCH_SIZE}")
      set_source_files_properties(${full} TARGET_DIRECTORY ${target}
        PROPERTIES UNITY_GROUP b${batch})
      math(EXPR index "${index} + 1")
    endforeach()
    foreach(row IN LISTS apart)
      string(REPLACE "|" ";" parts "${row}")
      list(GET parts 0 full)
      list(GET parts 1 group)
      set_source_files_properties(${full} TARGET_DIRECTORY ${target}
        PROPERTIES UNITY_GROUP a${group})
    endforeach()
  endforeach()
  # A listed unit that no target holds any more (renamed or removed) is a stale row.
  foreach(relative IN LISTS listed)
    message(WARNING "cmake/UnityExclusions.cmake lists ${relative}, which no target compiles")
  endforeach()
endfunction()
