# The sanitized flavour (BRIVEL_SANITIZE): the product built a second time
# with AddressSanitizer and UBSan, and every test program linked a second
# time against it. The test code itself is compiled once, as in the plain
# flavour: a test program's sanitized twin links the plain program's own
# objects, and the test libraries pick the product's flavour of the program
# that links them.
#
# Everything of the flavour lies under sanitized/ of the build directory,
# its tests in a test tree of their own there (sanitized/CTestTestfile.cmake,
# run with ctest --test-dir), by the same names as the plain ones. None of it
# is built by default: the target "sanitized" builds it all.

set(kBrivelSanitizeCompileOptions -fsanitize=address,undefined -fno-omit-frame-pointer
  -fno-sanitize-recover=undefined
  # Unoptimised, the flavour compiles fastest and its reports are easiest to read;
  # its assertions are on.
  -O0 -UNDEBUG
  # The sanitizers' instrumentation makes GCC see uninitialized reads that are
  # not there (in libstdc++'s <regex> among others).
  -Wno-maybe-uninitialized)
set(kBrivelSanitizeLinkOptions -fsanitize=address,undefined)
# The flavour's programs are linked at a fixed address: the instrumented
# product carries millions of pointers in its data (the sanitizers' records
# of every check), which a position-independent program relocates, page by
# page, at every start, and the tests start these programs thousands of times.
set(kBrivelSanitizeProgramLinkOptions -no-pie)

# The properties a target's twin takes over as they are; the link libraries
# and dependencies are taken over with every product target in them replaced
# by its twin.
set(kBrivelTwinProperties
  SOURCES INCLUDE_DIRECTORIES SYSTEM_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
  COMPILE_FEATURES LINK_OPTIONS LINK_DIRECTORIES PRECOMPILE_HEADERS
  INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
  INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_FEATURES INTERFACE_LINK_OPTIONS
  INTERFACE_LINK_DIRECTORIES INTERFACE_PRECOMPILE_HEADERS
  UNITY_BUILD UNITY_BUILD_MODE UNITY_BUILD_BATCH_SIZE UNITY_BUILD_RELOCATABLE UNITY_BUILD_UNIQUE_ID
  UNITY_BUILD_CODE_BEFORE_INCLUDE UNITY_BUILD_CODE_AFTER_INCLUDE
  AUTOMOC AUTOMOC_MOC_OPTIONS AUTORCC AUTOUIC
  C_VISIBILITY_PRESET CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN POSITION_INDEPENDENT_CODE
  VERSION SOVERSION ENABLE_EXPORTS)

add_custom_target(sanitized)
set_property(GLOBAL PROPERTY BRIVEL_SANITIZED_TARGETS "")
set_property(GLOBAL PROPERTY BRIVEL_SANITIZED_TEST_FILES "")

# The place of a file of the build directory in the sanitized flavour.
function(brivel_sanitized_path path out)
  file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${path})
  set(${out} ${CMAKE_BINARY_DIR}/sanitized/${rel} PARENT_SCOPE)
endfunction()

# items with every target that has a twin replaced by it.
function(_brivel_twin_names items out)
  get_property(twins GLOBAL PROPERTY BRIVEL_SANITIZED_TARGETS)
  foreach(name ${twins})
    string(REGEX REPLACE "(^|[;:,>])${name}($|[;>,])" "\\1${name}_san\\2" items "${items}")
    # A name can follow right after one replaced.
    string(REGEX REPLACE "(^|[;:,>])${name}($|[;>,])" "\\1${name}_san\\2" items "${items}")
  endforeach()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# <target>_san: a copy of target in the sanitized flavour, written under
# sanitized/ by the target's own file name. Called in the directory that made
# the target (its sources' properties are that directory's), once the target
# is complete.
function(_brivel_twin target)
  cmake_parse_arguments(T "INSTRUMENTED" "" "" ${ARGN})
  set(twin ${target}_san)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    add_executable(${twin})
  elseif(type STREQUAL "STATIC_LIBRARY")
    add_library(${twin} STATIC)
  elseif(type STREQUAL "SHARED_LIBRARY")
    add_library(${twin} SHARED)
  elseif(type STREQUAL "MODULE_LIBRARY")
    add_library(${twin} MODULE)
  elseif(type STREQUAL "OBJECT_LIBRARY")
    add_library(${twin} OBJECT)
  else()
    message(FATAL_ERROR "no sanitized twin for ${target} (${type})")
  endif()
  foreach(property ${kBrivelTwinProperties})
    get_target_property(value ${target} ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
      set_property(TARGET ${twin} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${target} ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
      _brivel_twin_names("${value}" value)
      set_property(TARGET ${twin} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  get_target_property(dependencies ${target} MANUALLY_ADDED_DEPENDENCIES)
  if(dependencies)
    _brivel_twin_names("${dependencies}" dependencies)
    add_dependencies(${twin} ${dependencies})
  endif()
  # A program or plug-in keeps its file name, under sanitized/; a shared
  # library takes the twin's name, so that no program finds the other
  # flavour's library by its soname.
  set_target_properties(${twin} PROPERTIES EXCLUDE_FROM_ALL ON BRIVEL_SANITIZED ON)
  if(NOT type STREQUAL "SHARED_LIBRARY")
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
      set(name ${target})
    endif()
    set_target_properties(${twin} PROPERTIES OUTPUT_NAME ${name})
  endif()
  foreach(kind RUNTIME LIBRARY ARCHIVE)
    get_target_property(dir ${target} ${kind}_OUTPUT_DIRECTORY)
    if(NOT dir)
      set(dir ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    brivel_sanitized_path(${dir} dir)
    set_target_properties(${twin} PROPERTIES ${kind}_OUTPUT_DIRECTORY ${dir})
  endforeach()
  if(T_INSTRUMENTED)
    target_compile_options(${twin} PRIVATE ${kBrivelSanitizeCompileOptions})
  endif()
  if(type MATCHES "EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY")
    target_link_options(${twin} PRIVATE ${kBrivelSanitizeLinkOptions})
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${twin} PRIVATE ${kBrivelSanitizeProgramLinkOptions})
    endif()
    add_dependencies(sanitized ${twin})
  endif()
  set_property(GLOBAL APPEND PROPERTY BRIVEL_SANITIZED_TARGETS ${target})
endfunction()

# The product's targets, in the order they depend on each other: each gets
# an instrumented twin.
function(brivel_sanitized_product)
  if(BRIVEL_SANITIZE)
    foreach(target ${ARGN})
      _brivel_twin(${target} INSTRUMENTED)
    endforeach()
  endif()
endfunction()

# A test library whose code differs by flavour (the paths of the product's
# programs): a twin compiled as it is, with its own definitions.
function(brivel_sanitized_test_library target)
  if(BRIVEL_SANITIZE)
    _brivel_twin(${target})
    set_property(TARGET ${target}_san PROPERTY COMPILE_DEFINITIONS ${ARGN})
  endif()
endfunction()

# The test code linking the product (every target below tests/ but the
# programs' twins) names the product's targets through the flavour of the
# program it is linked into.
function(_brivel_pick_flavours directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(twins GLOBAL PROPERTY BRIVEL_SANITIZED_TARGETS)
  foreach(target ${targets})
    if(target MATCHES "_san$")
      continue()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${target} ${property})
      if(value STREQUAL "value-NOTFOUND")
        continue()
      endif()
      # Marked first, so that a name is not looked for again in its own pick.
      set(at 0)
      foreach(name ${twins})
        string(REGEX REPLACE "(^|[;:,>])${name}($|[;>,])" "\\1@BRIVEL_PICK_${at}@\\2" value "${value}")
        string(REGEX REPLACE "(^|[;:,>])${name}($|[;>,])" "\\1@BRIVEL_PICK_${at}@\\2" value "${value}")
        math(EXPR at "${at} + 1")
      endforeach()
      set(at 0)
      foreach(name ${twins})
        string(REPLACE "@BRIVEL_PICK_${at}@" "$<IF:$<BOOL:$<TARGET_PROPERTY:BRIVEL_SANITIZED>>,${name}_san,${name}>"
          value "${value}")
        math(EXPR at "${at} + 1")
      endforeach()
      set_property(TARGET ${target} PROPERTY ${property} "${value}")
    endforeach()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    _brivel_pick_flavours(${subdirectory})
  endforeach()
endfunction()

# The sanitized twin of a test program: the program's objects linked against
# the sanitized product, its tests registered in the sanitized test tree.
#   brivel_sanitized_test(target GTEST [LABELS ...])   every case of a googletest program
#   brivel_sanitized_test(target TEST name [LABELS ...]) the program run as one test
function(brivel_sanitized_test target)
  if(NOT BRIVEL_SANITIZE)
    return()
  endif()
  # Once the directory has given the program everything it links.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _brivel_sanitized_test [[${target}]] ${ARGN})")
endfunction()

# The sanitized twin of a program the tests run (not a test itself): the
# program's objects linked against the sanitized product.
function(brivel_sanitized_program target)
  brivel_sanitized_test(${target})
endfunction()

function(_brivel_sanitized_test target)
  cmake_parse_arguments(T "GTEST" "TEST" "LABELS" ${ARGN})
  set(twin ${target}_san)
  _brivel_twin(${target})
  set_property(TARGET ${twin} PROPERTY SOURCES "$<TARGET_OBJECTS:${target}>")
  foreach(property PRECOMPILE_HEADERS UNITY_BUILD AUTOMOC)
    set_property(TARGET ${twin} PROPERTY ${property})
  endforeach()
  if(T_GTEST)
    get_property(before DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    gtest_discover_tests(${twin} NO_PRETTY_VALUES PROPERTIES LABELS "${T_LABELS}" DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    get_property(after DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES "${before}")
    list(REMOVE_ITEM after ${before})
    set_property(GLOBAL APPEND PROPERTY BRIVEL_SANITIZED_TEST_FILES ${after})
  elseif(T_TEST)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${twin}_test.cmake)
    file(GENERATE OUTPUT ${file} CONTENT
      "add_test([[${T_TEST}]] [[$<TARGET_FILE:${twin}>]])\nset_tests_properties([[${T_TEST}]] PROPERTIES LABELS [[${T_LABELS}]] WORKING_DIRECTORY [[${CMAKE_CURRENT_BINARY_DIR}]])\n")
    set_property(GLOBAL APPEND PROPERTY BRIVEL_SANITIZED_TEST_FILES ${file})
  endif()
endfunction()

# At the end of the configuration: the test code's flavour picks and the
# sanitized test tree.
function(brivel_sanitized_finish)
  if(NOT BRIVEL_SANITIZE)
    return()
  endif()
  _brivel_pick_flavours(${PROJECT_SOURCE_DIR}/tests)
  get_property(files GLOBAL PROPERTY BRIVEL_SANITIZED_TEST_FILES)
  set(content "# The tests of the sanitized flavour (ctest --test-dir sanitized).\n")
  foreach(file ${files})
    string(APPEND content "include([[${file}]])\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/sanitized/CTestTestfile.cmake "${content}")
endfunction()
