# The primitive block library: its vocabulary.
fenba_add_gtest(fsdk_primblocks_tests SOURCES testsupport.cpp test_primnames.cpp LIBS fsdk)
