# The primitive block library: its vocabulary.
fenba_add_gtest(fsdk_primblocks_tests SOURCES test_primnames.cpp LIBS fsdk testsupport)
