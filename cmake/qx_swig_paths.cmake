# cmake -DWRAPPER=<file.c> -DSOURCE=<checkout> -DBINARY=<build folder> -P qx_swig_paths.cmake
#
# SWIG marks the code of each %define macro it expands with the interface
# file it came from, by the path it found it by, on the line of the code:
# /*@SWIG:/home/me/qx-python/bindings/shared/qx_lists.i,299,...@*/ free(...).
# The path's length moves the columns of the code after it, which the debug
# information records and the build id is computed from (-ffile-prefix-map
# maps the paths the compiler writes, not the columns). These paths are
# written here as -ffile-prefix-map writes the others, relative to "." (the
# build folder's first, which may lie within the checkout), so that a
# wrapper is the same wherever the checkout and the build folder are.
file(READ "${WRAPPER}" text)
string(REPLACE "/*@SWIG:${BINARY}/" "/*@SWIG:./" text "${text}")
string(REPLACE "/*@SWIG:${SOURCE}/" "/*@SWIG:./" text "${text}")
file(WRITE "${WRAPPER}" "${text}")
