# The model tree and the vector, complex and aggregate unroll passes.
fenba_add_gtest(fsdk_unroll_tests
  SOURCES
    test_modeltree.cpp
    test_unrollvector.cpp
    test_unrollcomplex.cpp
    test_unrollaggregate.cpp
  LIBS fsdk testsupport)
