# Writes the Octave package archive: run by the build as
#
#   cmake -DMANIFEST=<manifest.cmake> -DARCHIVE=<file.tar.gz> -P makePackage.cmake
#
# The manifest, which the build writes from its targets, sets PACKAGE_DIR
# (the archive's one top folder) and PACKAGE_FILES (pairs: a file, then its
# path in the archive).  The files are copied into a staging folder, packed,
# and the staging folder is removed again: left in a build folder inside the
# repository, its help files without modules would be found by
# addpath(genpath(repository)).
include(${MANIFEST})
set(staging ${ARCHIVE}.staging)
file(REMOVE_RECURSE ${staging})

list(LENGTH PACKAGE_FILES count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 2)
  math(EXPR destination_index "${index} + 1")
  list(GET PACKAGE_FILES ${index} source)
  list(GET PACKAGE_FILES ${destination_index} destination)
  configure_file(${source} ${staging}/${PACKAGE_DIR}/${destination} COPYONLY)
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${ARCHIVE}.part ${PACKAGE_DIR}
                WORKING_DIRECTORY ${staging}
                RESULT_VARIABLE status)
file(REMOVE_RECURSE ${staging})
if(NOT status EQUAL 0)
  file(REMOVE ${ARCHIVE}.part)
  message(FATAL_ERROR "Could not pack ${ARCHIVE}: ${status}")
endif()
file(RENAME ${ARCHIVE}.part ${ARCHIVE})
