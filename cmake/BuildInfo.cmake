# Values the program records about its own build: the plugin version, the commit it was built
# from (empty outside a git checkout) and the version of the plugin runtime library.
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
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ORX_BINARY_ARCH "amd64")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(ORX_BINARY_ARCH "arm64")
else()
  set(ORX_BINARY_ARCH "${CMAKE_SYSTEM_PROCESSOR}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_values.h.in ${CMAKE_BINARY_DIR}/generated/build_values.h @ONLY)
