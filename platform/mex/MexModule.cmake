# Building MATLAB commands and S-functions as MEX modules.
#
# fenba_add_mex(<target> SOURCES ... [LIBS ...] [DEFINITIONS ...] [INCLUDES ...]
#               [OUTPUT_NAME <name>] [OUTPUT_DIRECTORY <dir>])
#   A MODULE library "<name>.mexa64" (name defaults to <target>) linked against
#   mexhost: hidden visibility, so mexFunction is its only export, and no
#   undefined symbols left for the loader to find (but in the fuzz build,
#   where clang leaves the sanitizers' run time and the coverage callbacks
#   to the program that loads the module).
#
# fenba_add_octave_mex(<target> SOURCES ... [DEFINITIONS ...] [INCLUDES ...] [DEPENDS ...]
#                      [LIBS ...])
#   The same sources as a real MEX file for GNU Octave, built by mkoctfile into
#   ${CMAKE_CURRENT_BINARY_DIR}/octave/<target>.mex as target <target>_octave.
#   LIBS are linked in order: library targets of this build (their code
#   calls only the mex* API, which Octave then provides; a shared one is
#   found where it was built) or linker flags.
#   Does nothing unless both MKOCTFILE and OCTAVE were found.
#
# fenba_add_octave_test(<name> SCRIPT <script> MEX <target> ... [ARGS ...])
#   A test (label "octave") that compares GNU Octave with our host: runs
#   "bash <script> OCTAVE OCTAVE_MEX_DIR ARGS...", where OCTAVE_MEX_DIR holds
#   the Octave MEX files of the named targets (built by fenba_add_octave_mex
#   in one directory). Does nothing when one of them is not built.
include_guard(GLOBAL)

function(fenba_add_mex target)
  cmake_parse_arguments(M "" "OUTPUT_NAME;OUTPUT_DIRECTORY" "SOURCES;LIBS;DEFINITIONS;INCLUDES" ${ARGN})
  add_library(${target} MODULE ${M_SOURCES})
  target_link_libraries(${target} PRIVATE mexhost ${M_LIBS})
  if(M_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${M_DEFINITIONS})
  endif()
  if(M_INCLUDES)
    target_include_directories(${target} PRIVATE ${M_INCLUDES})
  endif()
  if(NOT M_OUTPUT_NAME)
    set(M_OUTPUT_NAME ${target})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".mexa64"
    OUTPUT_NAME ${M_OUTPUT_NAME}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(M_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIRECTORY})
  endif()
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  if(NOT FENBA_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

function(fenba_add_octave_mex target)
  if(NOT MKOCTFILE OR NOT OCTAVE)
    return()
  endif()
  cmake_parse_arguments(M "" "" "SOURCES;DEFINITIONS;INCLUDES;DEPENDS;LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/octave)
  set(libs)
  foreach(l IN LISTS M_LIBS)
    if(TARGET ${l})
      get_target_property(type ${l} TYPE)
      if(type STREQUAL "SHARED_LIBRARY")
        # mkoctfile takes a shared library only by its name.
        list(APPEND libs -L$<TARGET_FILE_DIR:${l}> -l${l} -Wl,-rpath,$<TARGET_FILE_DIR:${l}>)
      else()
        list(APPEND libs $<TARGET_FILE:${l}>)
      endif()
      list(APPEND M_DEPENDS ${l})
    else()
      list(APPEND libs ${l})
    endif()
  endforeach()
  set(flags)
  foreach(d IN LISTS M_DEFINITIONS)
    list(APPEND flags -D${d})
  endforeach()
  foreach(i IN LISTS M_INCLUDES)
    list(APPEND flags -I${i})
  endforeach()
  set(sources)
  foreach(s IN LISTS M_SOURCES)
    get_filename_component(abs ${s} ABSOLUTE)
    list(APPEND sources ${abs})
  endforeach()
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(
    OUTPUT ${dir}/${target}.mex
    COMMAND ${MKOCTFILE} --mex ${flags} -o ${dir}/${target}.mex ${sources} ${libs}
    WORKING_DIRECTORY ${dir}
    DEPENDS ${sources} ${M_DEPENDS}
    COMMENT "Building ${target}.mex for Octave"
    VERBATIM)
  add_custom_target(${target}_octave ALL DEPENDS ${dir}/${target}.mex)
  set_target_properties(${target}_octave PROPERTIES FENBA_OCTAVE_DIR ${dir})
endfunction()

function(fenba_add_octave_test name)
  cmake_parse_arguments(T "" "SCRIPT" "MEX;ARGS" ${ARGN})
  set(dir)
  foreach(m IN LISTS T_MEX)
    if(NOT TARGET ${m}_octave)
      return()
    endif()
    get_target_property(mex_dir ${m}_octave FENBA_OCTAVE_DIR)
    if(dir AND NOT dir STREQUAL mex_dir)
      message(FATAL_ERROR "fenba_add_octave_test(${name}): the Octave MEX files are in more than one directory")
    endif()
    set(dir ${mex_dir})
  endforeach()
  fenba_add_script_test(${name} COMMAND bash ${T_SCRIPT} ${OCTAVE} ${dir} ${T_ARGS} LABELS octave)
endfunction()
