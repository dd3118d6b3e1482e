# libFuzzer targets of the parsers of outside input, one fuzz/ folder beside
# the tests of each subsystem that reads such input. With FENBA_FUZZ=ON (clang
# only) every library is built with the fuzzer's coverage instrumentation and
# the address and undefined-behaviour sanitizers; the build target "fuzzers"
# builds the targets and only what they link. Each target is also a CTest
# case labelled "fuzz" and with its subsystem: a short run of fixed length
# from its seed corpus.
option(FENBA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
set(FENBA_FUZZ_SMOKE_RUNS 2000 CACHE STRING "Inputs each fuzz target tries in its CTest run")

if(FENBA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FENBA_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
  enable_testing()
endif()

# fenba_add_fuzzer(<name> SOURCES ... [LIBS ...] CORPUS <dir> [DICT <file>]
#                  [RUNS <n>] [ARGS ...])
# CORPUS holds small valid inputs of the format, written by the project
# itself; DICT is the format's libFuzzer dictionary; RUNS, fewer inputs for
# the CTest run of a target whose every input does much work; ARGS, more
# libFuzzer options of that run.
function(fenba_add_fuzzer name)
  if(NOT FENBA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;DICT;RUNS" "SOURCES;LIBS;ARGS" ${ARGN})
  if(NOT F_CORPUS)
    message(FATAL_ERROR "fenba_add_fuzzer(${name}): a seed CORPUS is required")
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})

  if(NOT F_RUNS)
    set(F_RUNS ${FENBA_FUZZ_SMOKE_RUNS})
  endif()
  set(options -runs=${F_RUNS} -seed=1 -timeout=10 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}- ${F_ARGS})
  if(F_DICT)
    list(APPEND options -dict=${CMAKE_CURRENT_SOURCE_DIR}/${F_DICT})
  endif()
  # New inputs go to the first corpus folder, so the committed seeds stay as
  # they are; the run starts from the seeds alone each time.
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  add_test(NAME fuzz.${name}
    COMMAND sh -c "rm -rf \"$0\" && mkdir -p \"$0\" && exec \"$@\"" ${work}
            $<TARGET_FILE:${name}> ${options} ${work} ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
