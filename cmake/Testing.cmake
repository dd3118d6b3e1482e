# Unit tests live beside each subsystem and run under CTest. Every test
# carries the label of its subsystem, the entry of FENBA_ALL_SUBDIRS it sits
# in ("fsdk", "platform/mex"; set on the subsystem's folder by the top
# CMakeLists.txt), so that `ctest -L '^fsdk$'` runs one subsystem's tests.
# Cases that take long carry the label "slow" and stay out of the default
# run.
if(FENBA_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# fenba_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...]): a GoogleTest
# binary whose cases are tests of their own, with LABELS besides the
# subsystem's.
function(fenba_add_gtest name)
  if(NOT FENBA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set(props TIMEOUT 600)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props})
endfunction()

# fenba_add_slow_variant(<binary> FILTER <gtest filter> ENVIRONMENT <VAR=value>
#                        [TIMEOUT <seconds>]): the cases of a binary of
# fenba_add_gtest that FILTER selects, once more as "full.<case>" with the
# environment switch that makes them take their long form, labelled "slow"
# (so out of the default run).
function(fenba_add_slow_variant binary)
  if(NOT FENBA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(V "" "FILTER;ENVIRONMENT;TIMEOUT" "" ${ARGN})
  if(NOT V_TIMEOUT)
    set(V_TIMEOUT 1800)
  endif()
  gtest_discover_tests(${binary}
    TEST_PREFIX "full."
    TEST_FILTER "${V_FILTER}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS slow TIMEOUT ${V_TIMEOUT} ENVIRONMENT ${V_ENVIRONMENT})
endfunction()

# A host program that is not built with the sanitizers (the JVM) can only load
# our sanitized libraries with the sanitizer run time preloaded; the JVM also
# relies on its own SIGSEGV handling.
if(FENBA_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
    OUTPUT_VARIABLE _asan OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
    OUTPUT_VARIABLE _ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(FENBA_HOSTED_TEST_ENV
    "LD_PRELOAD=${_asan}:${_ubsan}"
    "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0")
endif()

# fenba_add_script_test(<name> COMMAND ... [LABELS ...] [HOSTED]): a test that
# runs a command (a reference tool, a host program) rather than a GoogleTest
# binary. HOSTED marks a foreign host process that loads our libraries.
function(fenba_add_script_test name)
  if(NOT FENBA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "HOSTED" "" "COMMAND;LABELS" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_HOSTED AND FENBA_HOSTED_TEST_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${FENBA_HOSTED_TEST_ENV}")
  endif()
endfunction()

# fenba_add_java_test(<name> JAVA <java> CLASSPATH <path> MAIN <class>
#                     [PROPERTIES <name=value> ...]): a hosted test that runs
# a Java test program in a real JVM with the JNI checker on (RunJava.cmake);
# it fails on the program's exit status or on any complaint of the checker.
function(fenba_add_java_test name)
  cmake_parse_arguments(J "" "JAVA;CLASSPATH;MAIN" "PROPERTIES" ${ARGN})
  string(REPLACE ";" "|" properties "${J_PROPERTIES}")
  fenba_add_script_test(${name}
    COMMAND ${CMAKE_COMMAND} -DJAVA=${J_JAVA} "-DCLASSPATH=${J_CLASSPATH}" -DMAIN=${J_MAIN}
            "-DPROPERTIES=${properties}" -P ${PROJECT_SOURCE_DIR}/cmake/RunJava.cmake
    HOSTED)
endfunction()
