# Precompiled headers: the standard headers that nearly every unit includes
# are compiled once for the program's libraries, and once more with
# GoogleTest for the tests, then reused by every target. On two cores this
# takes a large share off a fresh build. Off (-DTALLY_PCH=OFF) every unit
# compiles on its own includes alone, which the sanitizer preset keeps
# checking.
#
# GCC 12 loses the diagnostic pragmas of a precompiled header: libstdc++
# silences its own false -Warray-bounds, -Wstringop-overflow and
# -Wstringop-overread reports inside std::string (char_traits.h), and those
# reports come back in units that use the header. With GCC the precompiled
# targets therefore build without these three warnings; the windows preset,
# which does not precompile, builds the same sources with GCC at -O2 and
# keeps them.

# tally_use_precompiled_headers(<dir>...) gives each library and executable
# defined in the directories the matching precompiled header: the test one
# when the target links GoogleTest, else the program's.
function(tally_use_precompiled_headers)
  set(headers <algorithm> <array> <cstddef> <cstdint> <functional> <memory>
    <optional> <span> <string> <string_view> <vector>)
  add_library(tally_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  target_link_libraries(tally_pch PRIVATE tally_warnings)
  target_precompile_headers(tally_pch PRIVATE ${headers})
  if(TALLY_BUILD_TESTS)
    add_library(tally_test_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    target_link_libraries(tally_test_pch PRIVATE GTest::gtest tally_warnings)
    target_precompile_headers(tally_test_pch PRIVATE ${headers} <filesystem> <gtest/gtest.h>)
  endif()
  set(extra_options)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(extra_options -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
  target_compile_options(tally_pch PRIVATE ${extra_options})
  if(TALLY_BUILD_TESTS)
    target_compile_options(tally_test_pch PRIVATE ${extra_options})
  endif()
  foreach(dir IN LISTS ARGN)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(target MATCHES "^tally_(test_)?pch$" OR
         (NOT type STREQUAL "STATIC_LIBRARY" AND NOT type STREQUAL "EXECUTABLE"))
        continue()
      endif()
      target_compile_options(${target} PRIVATE ${extra_options})
      get_target_property(links ${target} LINK_LIBRARIES)
      if(TALLY_BUILD_TESTS AND (links MATCHES "GTest::" OR links MATCHES "tally_test_support"))
        target_precompile_headers(${target} REUSE_FROM tally_test_pch)
      else()
        target_precompile_headers(${target} REUSE_FROM tally_pch)
      endif()
    endforeach()
  endforeach()
endfunction()
