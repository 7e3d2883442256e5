find_package(GTest REQUIRED)
include(GoogleTest)

# orx_test_program(target): a program that only tests run (a probe, a sample): it lands beside the
# test binaries and takes no place in the package order.
function(orx_test_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests ORX_TEST_ONLY TRUE)
endfunction()

# orx_add_test(NAME name SOURCES a.cc b.cc LIBS lib1 lib2 [PROPERTIES prop value ...])
# One GoogleTest binary; every test case becomes a ctest entry, with PROPERTIES added to each.
# Tests that start the real binaries find them through the environment below.
function(orx_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock_main GTest::gtest)
  orx_test_program(${T_NAME})
  target_compile_definitions(${T_NAME} PRIVATE
    ORX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300 ${T_PROPERTIES})
endfunction()
