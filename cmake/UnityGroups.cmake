# Unity groups: the units of a target compiled a few at a time, so that the
# headers and template instantiations they share are compiled once per group
# instead of once per unit. Groups never cross a directory, so that a file
# added to one area leaves the groups of the others (and their ccache
# entries) as they were.
#
#   brivel_unity_groups(target BUDGET n [BASE dir] [WEIGHTS file weight ...])
#
# Every unit weighs 1 unless WEIGHTS says more (paths relative to BASE, the
# target's source directory unless given); a group holds units up to BUDGET in weight, and
# a unit that weighs BUDGET or more is compiled alone. Units with options or
# definitions of their own are always compiled alone (CMake's rule).
#
# With BRIVEL_UNITY off every unit is compiled alone, as it would be without
# any group: a unit that only compiles beside the units of its group (it
# uses a header one of them includes) fails then.
option(BRIVEL_UNITY "Compile units in unity groups (cmake/UnityGroups.cmake); OFF compiles each unit alone" ON)
set(kBrivelUnitLocalNames kLog kShift kCtrl kAlt kLogo kWheelNames kMalformedRequest kMinFraction kArea
  kMaxFraction)

function(brivel_unity_groups target)
  if(NOT BRIVEL_UNITY)
    return()
  endif()
  cmake_parse_arguments(U "" "BUDGET;BASE" "WEIGHTS" ${ARGN})
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(dir ${U_BASE})
  if(NOT dir)
    set(dir ${target_dir})
  endif()
  set(weights ${U_WEIGHTS})
  get_target_property(sources ${target} SOURCES)
  set(group_dir "")
  set(group_weight ${U_BUDGET})
  foreach(source ${sources})
    if(NOT source MATCHES "\\.(cpp|c)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} NORMALIZE OUTPUT_VARIABLE path)
    file(RELATIVE_PATH rel ${dir} ${path})
    # Generated units (outside the base directory) stay alone.
    if(rel MATCHES "^\\.\\./")
      continue()
    endif()
    set(weight 1)
    list(FIND weights ${rel} at)
    if(at GREATER -1)
      math(EXPR at "${at} + 1")
      list(GET weights ${at} weight)
    endif()
    if(weight GREATER_EQUAL U_BUDGET)
      continue()
    endif()
    get_filename_component(source_dir ${rel} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${source_dir}" name)
    set(key _brivel_unity_${name})
    math(EXPR next "${group_weight} + ${weight}")
    if(NOT source_dir STREQUAL group_dir OR next GREATER U_BUDGET)
      # Numbered within the directory.
      if(NOT DEFINED ${key})
        set(${key} 0)
      endif()
      math(EXPR ${key} "${${key}} + 1")
      # Quoted: a unit of the base directory itself has an empty one.
      set(group_dir "${source_dir}")
      set(group_weight ${weight})
    else()
      set(group_weight ${next})
    endif()
    set(group ${name}_${${key}})
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
  endforeach()
  # Names that many units define for themselves in their anonymous namespace
  # (each its own logger, say) get a name of their own in every unit of a
  # group. A new clash of that kind is mended by adding the name here.
  set(code "#define BRIVEL_UNIT_LOCAL_(name, id) name##_##id\n#define BRIVEL_UNIT_LOCAL(name, id) BRIVEL_UNIT_LOCAL_(name, id)")
  foreach(name ${kBrivelUnitLocalNames})
    string(APPEND code "\n#define ${name} BRIVEL_UNIT_LOCAL(${name}, BRIVEL_UNIT_ID)")
  endforeach()
  # Relative paths in the generated units keep ccache hitting across checkouts.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP
    UNITY_BUILD_RELOCATABLE ON UNITY_BUILD_UNIQUE_ID BRIVEL_UNIT_ID
    UNITY_BUILD_CODE_BEFORE_INCLUDE "${code}")
endfunction()
