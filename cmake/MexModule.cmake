# add_mex_module(<command> SOURCES <files>... [LIBRARIES <targets>...])
#
# Builds the module file <command>.mexa64 that a host loads for the command of
# that name.  Against the stand-in host: linked to its libmx.so and libmex.so,
# with the version export unit added, and exporting exactly mexFunction and
# mexfilerequiredapiversion under the version node MEX, every other symbol
# local.  Against a real MATLAB (MEX_HOST=matlab, MATLAB found by CMake's
# FindMatlab): built by its own matlab_add_mex, which supplies the same
# version export and export rules.
set(MEX_MODULE_EXPORT_MAP ${CMAKE_CURRENT_LIST_DIR}/../host/module.map)

if(MEX_HOST STREQUAL "matlab")
  find_package(Matlab REQUIRED COMPONENTS MX_LIBRARY)
elseif(NOT MEX_HOST STREQUAL "standin")
  message(FATAL_ERROR "MEX_HOST must be standin or matlab, not '${MEX_HOST}'")
endif()

function(add_mex_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  if(MEX_HOST STREQUAL "matlab")
    matlab_add_mex(NAME ${name} MODULE SRC ${ARG_SOURCES} LINK_TO ${ARG_LIBRARIES} R2017b)
    return()
  endif()

  add_library(${name} MODULE ${ARG_SOURCES} $<TARGET_OBJECTS:mex_api_version>)
  target_link_libraries(${name} PRIVATE mx mex ${ARG_LIBRARIES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".mexa64")
  target_link_options(${name} PRIVATE "-Wl,--version-script=${MEX_MODULE_EXPORT_MAP}" "-Wl,--no-undefined")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${MEX_MODULE_EXPORT_MAP})
  project_warnings(${name})
endfunction()
