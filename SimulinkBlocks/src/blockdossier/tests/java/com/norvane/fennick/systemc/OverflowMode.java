package com.norvane.fennick.systemc;

public enum OverflowMode { SC_SAT, SC_SAT_ZERO, SC_SAT_SYM, SC_WRAP, SC_WRAP_SM }
