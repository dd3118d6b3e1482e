# The core block library: type rules, registration, dead-block answers and
# unrolling through the core blocks.
fenba_add_gtest(fsdk_miscblocks_tests
  SOURCES
    test_globals.cpp
    test_miscblocks.cpp
    test_miscunroll.cpp
  LIBS fsdk testsupport)
