# Packages and the direction of their dependencies.
#
# A package is one directory with a CMakeLists.txt. Its targets see the headers of their own
# package and of the packages they link, and nothing else: each package gets an include root of
# its own, holding only a link to its directory, and passes it on as a usage requirement. A header
# of a package that is not linked is therefore not found, and an include that points upward fails
# to compile. Packages are added in dependency order, and linking a package added later stops the
# configuration, so dependencies can only point down.

# orx_add_package(dir [ROOT root_dir]): adds dir; ROOT shares one include root among several
# directories (the tests, which are leaves and name each other's helpers by path).
function(orx_add_package dir)
  cmake_parse_arguments(P "" "ROOT" "" ${ARGN})
  if(NOT P_ROOT)
    set(P_ROOT ${dir})
  endif()
  add_subdirectory(${dir})

  string(REPLACE "/" "_" root_name ${P_ROOT})
  set(root ${CMAKE_BINARY_DIR}/include/${root_name})
  set(link ${root}/${P_ROOT})
  get_filename_component(link_parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(REMOVE ${link})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${P_ROOT} ${link} SYMBOLIC)

  get_property(package_order GLOBAL PROPERTY ORX_PACKAGE_ORDER)
  list(LENGTH package_order rank)
  set_property(GLOBAL APPEND PROPERTY ORX_PACKAGE_ORDER ${dir})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    # A package's tests and their probes may use the shared test support, which sits above every
    # package; they are leaves, so they take no rank.
    get_target_property(test_only ${target} ORX_TEST_ONLY)
    if(test_only)
      target_include_directories(${target} PRIVATE ${root})
      continue()
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_include_directories(${target} INTERFACE ${root})
    elseif(type MATCHES "LIBRARY$")
      target_include_directories(${target} PUBLIC ${root})
    elseif(type STREQUAL "EXECUTABLE")
      target_include_directories(${target} PRIVATE ${root})
    else()
      continue()
    endif()
    set_property(GLOBAL PROPERTY ORX_RANK_OF_${target} ${rank})
    set_property(GLOBAL PROPERTY ORX_PACKAGE_OF_${target} ${dir})
    set_property(GLOBAL APPEND PROPERTY ORX_PACKAGE_TARGETS ${target})
  endforeach()
endfunction()

# Stops the configuration when a target links a package added after its own.
function(orx_check_dependencies_point_down)
  get_property(targets GLOBAL PROPERTY ORX_PACKAGE_TARGETS)
  foreach(target IN LISTS targets)
    get_property(rank GLOBAL PROPERTY ORX_RANK_OF_${target})
    get_property(package GLOBAL PROPERTY ORX_PACKAGE_OF_${target})
    get_target_property(direct ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(dependency IN LISTS direct interface)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dependency "${dependency}")
      get_property(dependency_rank GLOBAL PROPERTY ORX_RANK_OF_${dependency})
      if(NOT "${dependency_rank}" STREQUAL "" AND dependency_rank GREATER rank)
        get_property(dependency_package GLOBAL PROPERTY ORX_PACKAGE_OF_${dependency})
        message(FATAL_ERROR "${target} (${package}) links ${dependency} (${dependency_package}), a package "
                            "listed after its own: dependencies point down the package list")
      endif()
    endforeach()
  endforeach()
endfunction()
