# Lays out the Python package trajeval in the build folder as an install
# has it: run by the build as
#
#   cmake -DSOURCE=<python/trajeval> -DDESTINATION=<package/trajeval>
#         -DVERSION=<version> -DSTAMP=<file> -P syncPackage.cmake
#
# Copies the package's Python files, stubs and marker from SOURCE, writes
# _version.py, and removes every other such file from DESTINATION, so that
# a module deleted from the sources is not imported from an old copy.  The
# compiled extension beside them is the build's own and is left alone.
cmake_minimum_required(VERSION 3.20)
file(GLOB sources RELATIVE ${SOURCE} ${SOURCE}/*.py ${SOURCE}/*.pyi ${SOURCE}/py.typed)
file(MAKE_DIRECTORY ${DESTINATION})
file(GLOB present RELATIVE ${DESTINATION} ${DESTINATION}/*.py ${DESTINATION}/*.pyi ${DESTINATION}/py.typed)
foreach(name IN LISTS present)
  if(NOT name IN_LIST sources AND NOT name STREQUAL "_version.py")
    file(REMOVE ${DESTINATION}/${name})
  endif()
endforeach()
foreach(name IN LISTS sources)
  configure_file(${SOURCE}/${name} ${DESTINATION}/${name} COPYONLY)
endforeach()
file(CONFIGURE OUTPUT ${DESTINATION}/_version.py CONTENT "version = \"@VERSION@\"\n" @ONLY)
file(TOUCH ${STAMP})
