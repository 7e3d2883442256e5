# Values the program records about its own build: the plugin version, the commit it was built
# from (empty outside a git checkout), the date of that commit and the version of the plugin runtime library.
set(ORX_PLUGIN_VERSION "v${PROJECT_VERSION}")
set(ORX_RUNTIME_VERSION "v1.0.2-dev")
set(ORX_BUILD_SHA "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE sha OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0 AND sha MATCHES "^[0-9a-f]+$")
    string(SUBSTRING "${sha}" 0 7 ORX_BUILD_SHA)
  endif()
  # The date of the sources rather than of the build, so that a rebuild makes the same pages.
  execute_process(
    COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE ORX_BUILD_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT ORX_BUILD_DATE MATCHES "^[0-9]+-[0-9]+-[0-9]+$")
    set(ORX_BUILD_DATE "")
  endif()
endif()
if(NOT ORX_BUILD_DATE)
  # Outside a git checkout: SOURCE_DATE_EPOCH when set, else today.
  string(TIMESTAMP ORX_BUILD_DATE "%Y-%m-%d" UTC)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ORX_BINARY_ARCH "amd64")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(ORX_BINARY_ARCH "arm64")
else()
  set(ORX_BINARY_ARCH "${CMAKE_SYSTEM_PROCESSOR}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_values.h.in ${CMAKE_BINARY_DIR}/generated/build_values.h @ONLY)
