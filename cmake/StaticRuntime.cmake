# The C++ runtime and the small C++ and C libraries go into the program itself: each shared
# library costs every start its loading and relocation, and the built-in commands take little
# longer than that. OpenSSL, libcurl, zlib and the C library stay shared, so that the
# distribution's security updates reach them.

# fmt: its headers and its compiled part (fmt_compiled_in.cc) as a static library under the
# usual target name.
find_path(ORX_FMT_INCLUDE_DIR fmt/format-inl.h REQUIRED)
add_library(orx_fmt STATIC ${CMAKE_CURRENT_LIST_DIR}/fmt_compiled_in.cc)
target_include_directories(orx_fmt SYSTEM PUBLIC ${ORX_FMT_INCLUDE_DIR})
add_library(fmt::fmt ALIAS orx_fmt)

# libfyaml and utf8proc: their archives where installed (neither needs another library).
find_library(ORX_LIBFYAML_ARCHIVE NAMES libfyaml.a HINTS ${LIBFYAML_LIBRARY_DIRS})
if(ORX_LIBFYAML_ARCHIVE)
  set_property(TARGET PkgConfig::LIBFYAML PROPERTY INTERFACE_LINK_LIBRARIES ${ORX_LIBFYAML_ARCHIVE})
endif()
find_library(ORX_UTF8PROC_ARCHIVE NAMES libutf8proc.a HINTS ${UTF8PROC_LIBRARY_DIRS})
if(ORX_UTF8PROC_ARCHIVE)
  set_property(TARGET PkgConfig::UTF8PROC PROPERTY INTERFACE_LINK_LIBRARIES ${ORX_UTF8PROC_ARCHIVE})
endif()

# orx_static_cxx_runtime(target): libstdc++ and libgcc linked into the program. Not with the
# sanitizers, whose runtime must see the C++ library's allocations.
# Relative relocations packed (DT_RELR), where the linker and C library know them: the program's
# several thousand pointers into itself are then applied from a few bitmaps at start.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" ORX_LINKER_PACKS_RELOCS)
function(orx_static_cxx_runtime target)
  if(NOT ORX_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    if(ORX_LINKER_PACKS_RELOCS)
      target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
    endif()
  endif()
endfunction()
