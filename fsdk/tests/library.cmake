# Library initialisation of a new Context.
fenba_add_gtest(fsdk_library_tests SOURCES test_library.cpp LIBS fsdk testsupport)
