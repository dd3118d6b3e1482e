# The primitive block library: its vocabulary, its registration, and the
# type rules of every kind, widths checked against GMP.
fenba_add_gtest(fsdk_primblocks_tests
  SOURCES
    primtesting.cpp
    test_primnames.cpp
    test_primlibrary.cpp
    test_primarith.cpp
    test_primconvert.cpp
    test_primbits.cpp
    test_primselect.cpp
    test_primcontrol.cpp
  LIBS fsdk testsupport ${GMPXX_LIBRARY})
