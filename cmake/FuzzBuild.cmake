# What the fuzz targets (tests/*/fuzz, compiled by clang with libFuzzer and
# the sanitizers in the build tests/fuzz) share: the language level, the
# compositor's sources and their libraries.
set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)

set(src ${BRIVEL_SOURCE_DIR}/compositor/src)
include(${BRIVEL_SOURCE_DIR}/cmake/UnityGroups.cmake)
include(${BRIVEL_SOURCE_DIR}/cmake/Precompiled.cmake)
include(${BRIVEL_SOURCE_DIR}/cmake/CoreUnitWeights.cmake)
# A program links only the library objects it needs; a unit that calls into
# code the fuzz builds leave out stays alone, or its group could not link.
set(brivel_fuzz_unit_weights ${kBrivelCoreUnitWeights} src/config/workspace_resolution.cpp 4)
set(brivel_fuzz_sanitizers -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)

# brivel_fuzz_code(<library> MODULES <pkg-config modules> SOURCES <files>
#   [PCH_FROM <library>]): the code under test as a static library, so that a
# program links only the objects it needs; PCH_FROM reuses the precompiled
# header of a library with the same modules.
# Binding sources that act on the compositor itself (its handlers and the
# helpers they share); the fuzz hosts have no compositor and leave them out.
set(BRIVEL_FUZZ_COMPOSITOR_KEYBINDS "_actions|/action_support|/workspace_moves|/workspace_selectors")

function(brivel_fuzz_code name)
  cmake_parse_arguments(F "" "PCH_FROM" "MODULES;SOURCES" ${ARGN})
  pkg_check_modules(${name}_deps REQUIRED IMPORTED_TARGET ${F_MODULES})
  add_library(${name} STATIC ${F_SOURCES})
  target_include_directories(${name} PUBLIC ${src})
  target_compile_definitions(${name} PUBLIC WLR_USE_UNSTABLE _GNU_SOURCE)
  target_compile_options(${name} PUBLIC -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  target_link_libraries(${name} PUBLIC PkgConfig::${name}_deps nlohmann_json::nlohmann_json)
  # The compositor's units in the library's groups. They lie outside this
  # build's source directory, so the generated units name them by absolute
  # path: ccache hits within a checkout, not across checkouts.
  brivel_unity_groups(${name} BUDGET 4 BASE ${BRIVEL_SOURCE_DIR}/compositor
    WEIGHTS ${brivel_fuzz_unit_weights})
  # The standard and header-only libraries parsed (and their templates
  # instantiated) once per library. Clang's precompiled header records the
  # absolute path of the checkout it was made in: the checkout's path among
  # the definitions keeps ccache from handing one to another checkout.
  if(F_PCH_FROM)
    target_precompile_headers(${name} REUSE_FROM ${F_PCH_FROM})
  else()
    brivel_precompile(${name} ${BRIVEL_PCH_HEADERS})
  endif()
  target_compile_definitions(${name} PRIVATE BRIVEL_FUZZ_CHECKOUT="${BRIVEL_SOURCE_DIR}")
endfunction()

# brivel_fuzz_program(<program> <library>): <program>.cpp as a libFuzzer target.
function(brivel_fuzz_program name library)
  add_executable(${name} ${name}.cpp)
  target_compile_options(${name} PRIVATE ${brivel_fuzz_sanitizers})
  target_link_options(${name} PRIVATE ${brivel_fuzz_sanitizers})
  target_link_libraries(${name} PRIVATE ${library})
endfunction()
