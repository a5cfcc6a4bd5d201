include(${CMAKE_CURRENT_LIST_DIR}/Pch.cmake)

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
  cmake_parse_arguments(ARG "" "DIR" "LIBS;LOCKS;SERVICE_LOCK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/qt_test_main.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Gui Qt6::Test GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE KEST_TEST_DATA="${ARG_DIR}/data")
  kest_precompile(${name})
  kest_skip_pch_for_glib("${sources}")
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
