# Precompiled headers: the standard library and the header-only libraries
# that nearly every unit includes are parsed once per target (or once for
# all tests) instead of once per unit. Only C++ units use them.

# The standard headers nearly every unit includes.
set(BRIVEL_STD_PCH_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstring> <filesystem> <format> <functional>
  <map> <memory> <optional> <span> <string> <string_view> <unordered_map> <utility> <variant>
  <vector>)

# The headers of the compositor's own code.
set(BRIVEL_PCH_HEADERS ${BRIVEL_STD_PCH_HEADERS} <nlohmann/json.hpp> <toml++/toml.hpp>)

# The tests add their frameworks and the headers they use most. The JSON and
# TOML libraries stay out: a precompiled header saves their parsing, not the
# parser templates their inline functions instantiate at the end of every
# unit, and most test units use neither; writing them into the header costs
# more than it saves the units that do.
set(BRIVEL_TEST_PCH_HEADERS ${BRIVEL_STD_PCH_HEADERS}
  <fstream> <set> <sstream> <thread> <gmock/gmock.h> <gtest/gtest.h>)

function(brivel_precompile target)
  set(headers)
  foreach(header ${ARGN})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# A target that only compiles the precompiled header for others to reuse:
# brivel_pch_host(name HEADERS ... LIBS ...). It is compiled as position-
# independent executable code (-fPIE), as the programs that reuse it are.
function(brivel_pch_host name)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${name}_anchor.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// The unit that carries the precompiled header.\n")
  endif()
  add_library(${name} OBJECT ${anchor})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIE)
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  brivel_precompile(${name} ${P_HEADERS})
  # A unit can use the header only when it is compiled with the same
  # definitions and options (-pthread, the toml++ ones): the programs that
  # reuse it take these libraries' compile requirements (brivel_add_test).
  set_target_properties(${name} PROPERTIES BRIVEL_PCH_LIBS "${P_LIBS}")
endfunction()
