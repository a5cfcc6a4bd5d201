# Build speed: a faster linker and a compiler cache when the machine has them. Neither
# changes what is built; without them the build falls back to the defaults.

# mold links the large test executables in a fraction of the time of ld.bfd.
include(CheckLinkerFlag)
find_program(KEST_MOLD mold)
if(KEST_MOLD)
  check_linker_flag(CXX "-fuse-ld=mold" KEST_LINKER_MOLD)
  if(KEST_LINKER_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

# ccache serves objects a build on this machine already made (a CI run after a developer's
# build, or build/ and build-asan/ of one checkout). Depend mode skips the preprocessor
# run on a miss, so a cold cache costs next to nothing; the precompiled headers need the
# sloppiness below to be cacheable.
find_program(KEST_CCACHE ccache)
if(KEST_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_DEPEND=1 CCACHE_SLOPPINESS=pch_defines,time_macros
      ${KEST_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
