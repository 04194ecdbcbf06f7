# insignias_add_test(NAME SOURCES a.cpp b.cpp LIBS lib... [LABELS label])
# One GoogleTest executable; its tests are registered with CTest one by one. gtest_discover_tests
# cannot carry a list through its PROPERTIES, so a suite has one label (unit, db, remote, ...).
find_package(GTest REQUIRED)
include(GoogleTest)

# Suites that drive threads: the worker and its message loop, the progress monitor, thread-bound
# remote connections, the server, whole runs, the browser host's shared state and faults met in a
# run. Their tests also carry the label "thread", and the target thread_suites builds them, so the
# thread-sanitizer tree builds and runs only these.
set(INSIGNIAS_THREAD_SUITES rtl_tests vcl_tests run_tests datasnap_tests server_unit_tests server_tests
    liquidation_tests run_launch_tests host_tests ui_host_tests fault_matrix)
add_custom_target(thread_suites)

function(insignias_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    INSIGNIAS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" INSIGNIAS_BINARY_DIR="${CMAKE_BINARY_DIR}")
  list(LENGTH T_LABELS label_count)
  if(label_count GREATER 1)
    message(FATAL_ERROR "insignias_add_test(${name}): one label per suite")
  endif()
  set(labels "${T_LABELS}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}" TIMEOUT 600
                       TEST_LIST ${name}_TESTS)
  if(name IN_LIST INSIGNIAS_THREAD_SUITES)
    add_dependencies(thread_suites ${name})
    # Read by ctest after the discovered tests (a missing suite leaves the list empty).
    set(relabel "${CMAKE_CURRENT_BINARY_DIR}/${name}_thread_label.cmake")
    file(WRITE "${relabel}"
      "foreach(test IN LISTS ${name}_TESTS)\n"
      "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels};thread\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${relabel}")
  endif()
endfunction()
