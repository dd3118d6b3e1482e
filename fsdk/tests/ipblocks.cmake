# IP, stall-protocol and port-ordering handlers and the bus-interface typing
# they build on; formulas checked against GMP and MPFR.
fenba_add_gtest(fsdk_ipblocks_tests
  SOURCES
    test_ipformulas.cpp
    test_iptyping.cpp
    test_portordering.cpp
    test_ipunroll.cpp
    test_stallblocks.cpp
  LIBS fsdk testsupport ${GMPXX_LIBRARY} deps::mpfr)
