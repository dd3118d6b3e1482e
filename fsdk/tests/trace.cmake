# Connection tracing through pack blocks and across model boundaries.
fenba_add_gtest(fsdk_trace_tests SOURCES test_trace.cpp LIBS fsdk testsupport)
