# The build revision comes from `git describe` at build time; the generated
# source is rewritten only when the text changes.
set(BRIVEL_BUILD_INFO_CPP ${CMAKE_BINARY_DIR}/generated/build_info_revision.cpp)
add_custom_target(brivel_revision
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${BRIVEL_BUILD_INFO_CPP}
          -P ${CMAKE_SOURCE_DIR}/cmake/WriteRevision.cmake
  BYPRODUCTS ${BRIVEL_BUILD_INFO_CPP}
  COMMENT "" VERBATIM)
