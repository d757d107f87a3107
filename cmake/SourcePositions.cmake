# Log positions (wlroots' log macro takes __FILE__) read as PREFIX followed by
# the path below DIR. The compiler sees a source by its absolute path, or by a
# path relative to the build directory when ccache rewrites it under its base
# directory, so both forms are mapped.
function(brivel_source_positions target dir prefix)
  file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${dir})
  target_compile_options(${target} PRIVATE -fmacro-prefix-map=${dir}/=${prefix}
    -fmacro-prefix-map=${rel}/=${prefix})
endfunction()
