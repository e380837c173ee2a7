# module_sources(<core target> <sources variable> <include folders variable>)
#
# What a module is built from besides its entry, for the builds that compile
# the sources themselves rather than link CMake's libraries (the Octave build
# with mkoctfile, the Octave package): the SOURCES of the module's core
# target and of every static library of ours that it links, directly or
# through another (boundary/, shared by both modules), as absolute paths, and
# their public include folders.  A source added to one of those targets
# therefore reaches every build.
function(module_sources core sources_variable includes_variable)
  set(sources "")
  set(includes "")
  set(pending ${core})
  set(visited "")
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST visited)
      continue()
    endif()
    list(APPEND visited ${target})

    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(target_sources ${target} SOURCES)
    foreach(source IN LISTS target_sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
      list(APPEND sources ${source})
    endforeach()
    get_target_property(target_includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(target_includes)
      list(APPEND includes ${target_includes})
    endif()

    get_target_property(linked ${target} LINK_LIBRARIES)
    if(NOT linked)
      continue()
    endif()
    foreach(library IN LISTS linked)
      if(TARGET ${library})
        get_target_property(type ${library} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
          list(APPEND pending ${library})
        endif()
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES includes)
  set(${sources_variable} ${sources} PARENT_SCOPE)
  set(${includes_variable} ${includes} PARENT_SCOPE)
endfunction()
