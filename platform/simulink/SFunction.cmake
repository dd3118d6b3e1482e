# Building S-functions.
#
# fenba_add_sfunction(<target> SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY <dir>])
#   A MEX module <target>.mexa64 linked against slhost, in
#   FENBA_SFUNCTION_DIR unless told otherwise. Its sources end by including
#   "simulink.c", so the module exports mexFunction and its callback table.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/platform/mex/MexModule.cmake)

set(FENBA_SFUNCTION_DIR ${CMAKE_BINARY_DIR}/sfunctions CACHE INTERNAL "Directory of the built S-functions")

function(fenba_add_sfunction target)
  cmake_parse_arguments(S "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT S_OUTPUT_DIRECTORY)
    set(S_OUTPUT_DIRECTORY ${FENBA_SFUNCTION_DIR})
  endif()
  fenba_add_mex(${target} SOURCES ${S_SOURCES} LIBS slhost ${S_LIBS}
                DEFINITIONS MATLAB_MEX_FILE OUTPUT_DIRECTORY ${S_OUTPUT_DIRECTORY})
endfunction()
