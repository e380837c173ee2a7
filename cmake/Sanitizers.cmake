# Checked builds of the whole project.
#
#   SANITIZE=ON       every module, the stand-in host and every test built
#                     with AddressSanitizer (leak checking included) and
#                     UndefinedBehaviorSanitizer; every report is fatal.
#   BUILD_FUZZERS=ON  the same with the code also instrumented for libFuzzer,
#                     and the fuzz targets under fuzz/ built (clang only).
#
# The flags go onto every target that compiles code once the whole tree has
# been read, so that targets added before and after this file are treated
# alike.  They are added through the COMPILE_FLAGS property rather than
# COMPILE_OPTIONS: the Octave build reads a core target's COMPILE_OPTIONS for
# its own compiler command, and the module it builds is loaded by Octave,
# which carries no sanitizer runtime.
if(NOT SANITIZE AND NOT BUILD_FUZZERS)
  return()
endif()

if(BUILD_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "BUILD_FUZZERS needs clang (libFuzzer); configure with CC=clang CXX=clang++")
endif()

# Two checks are left out, for what they cost to compile: each instruction-set
# copy of the solver is one translation unit with every pass inlined into it,
# and with them GCC took 2.2 times as long over such a unit (220 s against
# 100 s for the AVX-512 copy).  Use-after-scope guards stack variables read
# after the block that declared them ended; object-size checks accesses
# against the size the compiler can see of their object, which the address
# checks cover for every heap, stack and global object.  Every other check
# of both sanitizers stays (bounds, alignment, null, pointer overflow, signed
# overflow, shifts, conversions; use after free and after return, leaks).
set(SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
                    -fno-sanitize-address-use-after-scope -fno-sanitize=object-size)
if(BUILD_FUZZERS)
  list(APPEND SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
endif()
set(SANITIZER_LINK_FLAGS -fsanitize=address,undefined)

# How a module finds the sanitizer runtime.  GCC links its shared runtime
# (libasan.so, libubsan.so) into every executable and shared object built
# with -fsanitize, so a module names the runtime it needs and links with
# --no-undefined as always.  Clang links the runtime statically into the
# executable only, which exports it to what it loads; a module therefore
# leaves the runtime's symbols to be found at load time.
set(SANITIZER_MODULE_LINK_FLAGS "")
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(SANITIZER_MODULE_LINK_FLAGS "-Wl,-z,undefs")
endif()

function(sanitize_targets_of directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    list(JOIN SANITIZER_FLAGS " " flags)
    set_property(TARGET ${target} APPEND_STRING PROPERTY COMPILE_FLAGS " ${flags}")
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS ${SANITIZER_LINK_FLAGS})
    endif()
    if(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY)$" AND SANITIZER_MODULE_LINK_FLAGS)
      # After the module's own --no-undefined, which it overrides.
      set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS ${SANITIZER_MODULE_LINK_FLAGS})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    sanitize_targets_of(${subdirectory})
  endforeach()
endfunction()

function(sanitize_all_targets)
  sanitize_targets_of(${PROJECT_SOURCE_DIR})
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL sanitize_all_targets)

if(BUILD_FUZZERS OR BUILD_TESTING)
  add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_BINARY_DIR}/fuzz)
endif()
