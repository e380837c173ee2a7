# module_sources(<core target>
#                SOURCES <var> HEADERS <var> INCLUDES <var> OPTIONS <var>
#                [LIBRARIES <var>])
#
# What a module needs besides its host entry, read from the targets that
# build it everywhere else: the sources of the core target and of every
# library of ours that it links, directly or through others (static, object
# and interface libraries, followed through aliases); the include folders of
# all of them; the headers in those folders and among their sources; and the
# compile options of all of them.  Builds that do not go through these
# targets (the Octave modules compiled by mkoctfile, the Octave package)
# take their file lists from here, so a file or library added to a core is
# picked up by them too.  Paths come back absolute.  LIBRARIES gives the
# static libraries among those targets, the core first and each after the
# ones that link it, for builds that link them as they are.
#
# Properties are read when the CMake files are read, so they must hold plain
# values: a generator expression there is refused with a clear message
# rather than copied on as text.
function(module_sources core)
  cmake_parse_arguments(ARG "" "SOURCES;HEADERS;INCLUDES;OPTIONS;LIBRARIES" "" ${ARGN})
  set(pending ${core})
  set(visited "")
  set(sources "")
  set(headers "")
  set(includes "")
  set(options "")
  set(libraries "")
  while(pending)
    list(POP_FRONT pending target)
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
      set(target ${aliased})
    endif()
    if(target IN_LIST visited)
      continue()
    endif()
    list(APPEND visited ${target})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY)$")
      message(FATAL_ERROR "module_sources: ${core} links ${target}, a ${type}; only static, object and "
                          "interface libraries can be compiled into a module")
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND libraries ${target})
    endif()

    set(properties INTERFACE_INCLUDE_DIRECTORIES INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties SOURCES INCLUDE_DIRECTORIES COMPILE_OPTIONS LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(values ${target} ${property})
      if(NOT values)
        continue()
      endif()
      if(property MATCHES "LINK_LIBRARIES$")
        # A static library's private dependency shows as $<LINK_ONLY:name>.
        string(REGEX REPLACE [[\$<LINK_ONLY:([^>]*)>]] [[\1]] values "${values}")
      endif()
      if(values MATCHES [[\$<]])
        message(FATAL_ERROR "module_sources: ${property} of ${target} holds a generator expression "
                            "(${values}), which the Octave build cannot read")
      endif()
      foreach(value IN LISTS values)
        if(property MATCHES "LINK_LIBRARIES$")
          # Only targets of ours are compiled in; anything else (a system
          # library) is left to the linker's defaults.
          if(TARGET ${value})
            list(APPEND pending ${value})
          endif()
        elseif(property MATCHES "INCLUDE_DIRECTORIES$")
          list(APPEND includes ${value})
        elseif(property STREQUAL "COMPILE_OPTIONS")
          list(APPEND options ${value})
        else()
          cmake_path(ABSOLUTE_PATH value BASE_DIRECTORY ${source_dir} NORMALIZE)
          if(value MATCHES [[\.(h|hpp)$]])
            list(APPEND headers ${value})
          else()
            list(APPEND sources ${value})
          endif()
        endif()
      endforeach()
    endforeach()
  endwhile()

  list(REMOVE_DUPLICATES includes)
  foreach(folder IN LISTS includes)
    file(GLOB folder_headers CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.hpp)
    list(APPEND headers ${folder_headers})
  endforeach()
  foreach(list_name sources headers options)
    list(REMOVE_DUPLICATES ${list_name})
  endforeach()
  set(${ARG_SOURCES} ${sources} PARENT_SCOPE)
  set(${ARG_HEADERS} ${headers} PARENT_SCOPE)
  set(${ARG_INCLUDES} ${includes} PARENT_SCOPE)
  set(${ARG_OPTIONS} ${options} PARENT_SCOPE)
  if(ARG_LIBRARIES)
    set(${ARG_LIBRARIES} ${libraries} PARENT_SCOPE)
  endif()
endfunction()
