include(${CMAKE_CURRENT_LIST_DIR}/Pch.cmake)

# Unity builds: a target's files compile in batches of eight, one translation unit each,
# so the Qt, standard and GoogleTest headers and the templates they instantiate are
# compiled once per batch instead of once per file (a test folder builds several times
# faster). The targets in KEST_FILE_BY_FILE compile file by file instead, so that a
# one-file edit recompiles that file only: by default the server library, the one edited
# most; CI, which always builds from scratch, empties the list. KEST_UNITY=OFF compiles
# every target file by file (to check that each file includes what it uses).
# KEST_UNITY_BATCH sets the batch size; 0 puts each target's files into one unit, which
# compiles the shared headers and templates once per target: the fewest compiler seconds
# for a build from scratch on few cores, but one edit then recompiles the whole target.
option(KEST_UNITY "Compile targets in unity batches" ON)
set(KEST_UNITY_BATCH 8 CACHE STRING "Files per unity batch (0: a whole target in one)")
set(KEST_FILE_BY_FILE kest_server CACHE STRING "Targets compiled file by file in a unity build")

function(kest_unity target)
  if(KEST_UNITY AND NOT target IN_LIST KEST_FILE_BY_FILE)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KEST_UNITY_BATCH})
    # A file's anonymous namespace is not a header's in a batch: GCC's warning about
    # types that use one says nothing there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# kest_subsystem(<target> DIR <folder> [LIBS <link items...>])
# One static library per subsystem, made of every .cpp below its folder, so that
# adding a file needs no edit here. A folder without sources gives an interface
# library, so later subsystems can already link against it.
function(kest_subsystem target)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${ARG_DIR}/*.h")
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    kest_precompile(${target})
    kest_skip_pch_for_glib("${sources}")
    kest_unity(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# kest_test(<name> DIR <folder> LIBS <...> [LOCKS <resource...>]
#           [SERVICE_LOCK <resource> <gtest filter>])
# One GoogleTest executable per test folder; each test case becomes one ctest test.
# LOCKS holds resources for every test of the folder; SERVICE_LOCK only for the
# test cases matching the filter (such as "Avahi*": the suites that use a shared
# system service), so that the others still run in parallel.
function(kest_test name)
  cmake_parse_arguments(ARG "WIDGETS" "DIR" "LIBS;LOCKS;SERVICE_LOCK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  if(NOT TARGET kest_test_main)
    # The main of every test executable, compiled once; it picks the platform plugin as
    # the helper does.
    add_library(kest_test_main OBJECT ${PROJECT_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    target_link_libraries(kest_test_main PRIVATE kest_platform Qt6::Gui GTest::gtest)
  endif()
  set(test_main kest_test_main)
  if(ARG_WIDGETS)
    # WIDGETS: the executable tests windows and runs with a widgets application.
    set(test_main kest_widget_test_main)
    if(NOT TARGET kest_widget_test_main)
      add_library(kest_widget_test_main OBJECT ${PROJECT_SOURCE_DIR}/tests/support/qt_test_main.cpp)
      target_compile_definitions(kest_widget_test_main PRIVATE KEST_TEST_WIDGETS)
      target_link_libraries(kest_widget_test_main PRIVATE kest_platform Qt6::Widgets GTest::gtest)
    endif()
  endif()
  add_executable(${name} ${sources} $<TARGET_OBJECTS:${test_main}>)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Gui Qt6::Test GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE KEST_TEST_DATA="${ARG_DIR}/data")
  kest_precompile(${name})
  kest_skip_pch_for_glib("${sources}")
  kest_unity(${name})
  set(props TIMEOUT 120)
  if(ARG_LOCKS)
    list(APPEND props RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
  if(ARG_SERVICE_LOCK)
    list(GET ARG_SERVICE_LOCK 0 service)
    list(GET ARG_SERVICE_LOCK 1 filter)
    set(service_locks ${ARG_LOCKS} ${service})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${filter}" PROPERTIES ${props})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}"
      PROPERTIES TIMEOUT 120 RESOURCE_LOCK "${service_locks}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  endif()
endfunction()
