# Shared build rules: warnings, sanitizers, toolkit lookup, and the helpers every folder uses.

set(KESTRIX_WARNINGS -Wall -Wextra)

# The ThreadSanitizer build compiles at -O1 whatever the build type (the last -O given wins;
# 10-25% less compile time than -O2), with frame pointers kept and no tail calls, so its stack
# traces keep every frame. The ASan build stays at its build type's -O0: at -O1 its units took
# 55-75% more compile time, more than its tests (which mostly wait) would gain.
if(KESTRIX_SANITIZE STREQUAL "address")
  set(KESTRIX_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(KESTRIX_SANITIZE STREQUAL "thread")
  set(KESTRIX_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer -O1 -fno-optimize-sibling-calls)
else()
  set(KESTRIX_SAN_FLAGS "")
endif()
if(KESTRIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KESTRIX_FUZZ needs clang (the preset \"fuzz\" sets it)")
  endif()
  # Coverage for libFuzzer in every library; the targets add the fuzzer's main.
  set(KESTRIX_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
endif()
if(KESTRIX_SAN_FLAGS)
  add_compile_options(${KESTRIX_SAN_FLAGS})
  add_link_options(${KESTRIX_SAN_FLAGS})
endif()

# A later -g level overrides the build type's -g (the last one given wins).
if(KESTRIX_DEBUG_INFO)
  add_compile_options(${KESTRIX_DEBUG_INFO})
endif()
if(KESTRIX_LINKER)
  add_link_options(-fuse-ld=${KESTRIX_LINKER})
endif()

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(absl REQUIRED)

# Unity builds (CMAKE_UNITY_BUILD, CI's setting) batch a target's units into one compile. Units
# that include X11's or GLib's headers stay out: their macros (Bool, None, NoValue, MIN, MAX,
# TRUE, ...) would rewrite the names in the units batched after them. PropertyValueTest.cpp compiles alone too: batched
# before the space tests, g++ 12 rejects FolderSpaceSupport.h's list of prototypes (not yet
# understood). A fixture type in an anonymous namespace used by a test class is the norm in a
# test unit; batched, each unit counts as a header and g++ would warn, hence the -Wno.
set(KESTRIX_UNITY_SKIP
    ${PROJECT_SOURCE_DIR}/app/HelpWindow.cpp
    ${PROJECT_SOURCE_DIR}/app/WindowPlacement.cpp
    ${PROJECT_SOURCE_DIR}/graphview/wx/IconSources.cpp
    ${PROJECT_SOURCE_DIR}/panes/OpenWithDialog.cpp
    ${PROJECT_SOURCE_DIR}/platform/shell/Trash.cpp
    ${PROJECT_SOURCE_DIR}/tests/app/KestrixProgramTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/app/KilledProgramTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/app/TotalsProgramTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/graph/PropertyValueTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/graphview/wx/WindowCapture.cpp
    ${PROJECT_SOURCE_DIR}/tests/search/SearchProgramTest.cpp)
if(CMAKE_UNITY_BUILD)
  list(APPEND KESTRIX_WARNINGS -Wno-subobject-linkage)
endif()

# Debian's TinyXML header forces STL mode; every unit compiles the same way.
add_compile_definitions(TIXML_USE_STL)

# wxWidgets is looked up once, here at the top level, so every folder sees the result (each
# lookup runs wx-config a dozen times). wxBase's own link line is asked for once too.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS propgrid aui html adv core base)
separate_arguments(KESTRIX_WX_CXX_FLAGS UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
execute_process(COMMAND sh ${wxWidgets_CONFIG_EXECUTABLE} --libs base
                OUTPUT_VARIABLE KESTRIX_WX_BASE_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(KESTRIX_WX_BASE_LIBS UNIX_COMMAND "${KESTRIX_WX_BASE_LIBS}")

# kestrix_library(NAME SOURCES ... [DEPS ...] [WX none|base|gui])
# A static library for one folder; its folder is the include root of the whole tree.
function(kestrix_library name)
  cmake_parse_arguments(K "" "WX" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  set_source_files_properties(${KESTRIX_UNITY_SKIP} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KESTRIX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${K_DEPS} Threads::Threads)
  if(K_WX STREQUAL "base" OR K_WX STREQUAL "gui")
    kestrix_wx_target(${name} ${K_WX})
  endif()
endfunction()

# Gives a target the toolkit's flags and libraries: 'base' links wxBase only.
function(kestrix_wx_target name kind)
  target_compile_options(${name} PUBLIC ${KESTRIX_WX_CXX_FLAGS})
  target_compile_definitions(${name} PUBLIC ${wxWidgets_DEFINITIONS})
  target_include_directories(${name} SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  if(kind STREQUAL "base")
    target_link_libraries(${name} PUBLIC ${KESTRIX_WX_BASE_LIBS})
  else()
    target_link_libraries(${name} PUBLIC ${wxWidgets_LIBRARIES})
    # In unity builds a library compiles in a few batches, too few to pay for precompiling the
    # toolkit itself (about 18 s of CPU, 1 s saved per compile): all share one.
    if(KESTRIX_PCH AND CMAKE_UNITY_BUILD)
      kestrix_shared_pch(kestrix_wx_pch WX ON HEADERS <wx/wx.h>)
      target_precompile_headers(${name} REUSE_FROM kestrix_wx_pch)
    elseif(KESTRIX_PCH)
      target_precompile_headers(${name} PRIVATE <wx/wx.h>)
    endif()
  endif()
  set_target_properties(${name} PROPERTIES KESTRIX_WX ON)
endfunction()

# Sets out to ON when the targets given, or the targets they pass their compile settings on
# to, have the toolkit's compile flags (kestrix_wx_target).
function(kestrix_uses_wx out)
  set(todo ${ARGN})
  set(seen "")
  set(${out} OFF PARENT_SCOPE)
  while(todo)
    list(POP_FRONT todo dep)
    if(NOT TARGET ${dep} OR dep IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${dep})
    get_target_property(wx ${dep} KESTRIX_WX)
    if(wx)
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    get_target_property(libs ${dep} INTERFACE_LINK_LIBRARIES)
    if(libs)
      list(APPEND todo ${libs})
    endif()
  endwhile()
endfunction()

# kestrix_shared_pch(NAME WX ON|OFF HEADERS ... [LIBS ...]): a small target NAME, made once, that
# precompiles HEADERS for others to reuse (REUSE_FROM) with the compile settings they have: the
# project's warnings, the toolkit's flags when WX is ON and those LIBS pass on. GCC takes a
# precompiled header only where the macros it depends on (such as _FILE_OFFSET_BITS) are
# defined alike, so the users' settings must match.
function(kestrix_shared_pch name)
  cmake_parse_arguments(K "" "WX" "HEADERS;LIBS" ${ARGN})
  if(TARGET ${name})
    return()
  endif()
  set(src ${PROJECT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Owner of a shared precompiled header.\n")
  endif()
  add_library(${name} OBJECT ${src})
  target_compile_options(${name} PRIVATE ${KESTRIX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${K_LIBS})
  if(K_WX)
    target_compile_options(${name} PRIVATE ${KESTRIX_WX_CXX_FLAGS})
    target_compile_definitions(${name} PRIVATE ${wxWidgets_DEFINITIONS})
    target_include_directories(${name} SYSTEM PRIVATE ${wxWidgets_INCLUDE_DIRS})
  endif()
  target_precompile_headers(${name} PRIVATE ${K_HEADERS})
endfunction()

# kestrix_test(NAME SOURCES ... DEPS ... [GUI] [COST SECONDS] [SHARDS N])
# One GoogleTest program, registered with ctest. GUI tests run under Xvfb and carry the label 'gui'.
# Every program gets tests/support/TestHost.cpp: its own system root and a drive C: of its own.
# COST: the program's time in a sanitizer build on two cores; ctest starts the costliest first,
# so a long program does not begin last and hold up the end. SHARDS: the program's tests are
# split into N ctest entries NAME.0 ... (GoogleTest's sharding), which run side by side.
function(kestrix_test name)
  cmake_parse_arguments(K "GUI" "COST;SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${K_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestHost.cpp)
  set_source_files_properties(${KESTRIX_UNITY_SKIP} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_compile_options(${name} PRIVATE ${KESTRIX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${K_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # GoogleTest's header takes a large part of a test unit's parsing. (Not the toolkit's: some GUI
  # tests only drive the built programs and have no toolkit headers.) In unity builds a test
  # program compiles in one or two batches, too few to pay for precompiling it itself (about
  # 11 s of CPU, 2 s saved per compile): the programs built with the toolkit's flags share one,
  # the others another.
  if(KESTRIX_PCH AND CMAKE_UNITY_BUILD)
    kestrix_uses_wx(wx ${K_DEPS})
    kestrix_shared_pch(kestrix_test_pch_${wx} WX ${wx} LIBS GTest::gtest GTest::gmock
                       HEADERS <gtest/gtest.h> <filesystem> <string> <vector>)
    target_precompile_headers(${name} REUSE_FROM kestrix_test_pch_${wx})
  elseif(KESTRIX_PCH)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <filesystem> <string> <vector>)
  endif()
  if(K_GUI)
    # The check of the toolkit's warnings, for the mains that run the toolkit in their process.
    target_link_libraries(${name} PRIVATE kestrix_gtk_warning_check)
    set(command ${PROJECT_SOURCE_DIR}/tools/xvfb-test.sh $<TARGET_FILE:${name}>)
    set(labels gui)
    set(environment)
  else()
    set(command $<TARGET_FILE:${name}>)
    set(labels)
    # Lower layers run without a display.
    set(environment "DISPLAY=")
  endif()
  if(NOT K_COST)
    set(K_COST 0)
  endif()
  # Each ctest entry writes its cases' results, skips with their reasons included, for
  # tools/check-skips.sh.
  set(results ${CMAKE_BINARY_DIR}/test-results)
  if(NOT K_SHARDS OR K_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${command})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 900 COST ${K_COST}
      ENVIRONMENT "${environment};GTEST_OUTPUT=xml:${results}/${name}.xml")
    return()
  endif()
  math(EXPR last "${K_SHARDS} - 1")
  math(EXPR cost "${K_COST} / ${K_SHARDS}")
  foreach(shard RANGE ${last})
    set(shard_environment ${environment} GTEST_TOTAL_SHARDS=${K_SHARDS} GTEST_SHARD_INDEX=${shard}
        GTEST_OUTPUT=xml:${results}/${name}.${shard}.xml)
    add_test(NAME ${name}.${shard} COMMAND ${command})
    set_tests_properties(${name}.${shard} PROPERTIES LABELS "${labels}" ENVIRONMENT "${shard_environment}"
      TIMEOUT 900 COST ${cost})
  endforeach()
endfunction()

# kestrix_bench(NAME SOURCES ... DEPS ...): a benchmark program (built by default, not run by CI).
function(kestrix_bench name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${K_SOURCES})
  target_compile_options(${name} PRIVATE ${KESTRIX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${K_DEPS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
