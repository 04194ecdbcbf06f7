# insignias_add_test(NAME SOURCES a.cpp b.cpp LIBS lib... [LABELS label])
# One GoogleTest executable; its tests are registered with CTest one by one. gtest_discover_tests
# cannot carry a list through its PROPERTIES, so a suite has one label (unit, db, remote, ...).
find_package(GTest REQUIRED)
include(GoogleTest)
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}" TIMEOUT 600)
endfunction()
