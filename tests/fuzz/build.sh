#!/bin/sh
# Builds the fuzz targets as one step of the main build, beside its other
# steps: with half the jobs the main build was given (CMAKE_BUILD_PARALLEL_LEVEL,
# else one per core), so that the two together do not crowd the cores.
#   build.sh <cmake> <build directory>
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
exec "$1" --build "$2" -j $(((jobs + 1) / 2))
