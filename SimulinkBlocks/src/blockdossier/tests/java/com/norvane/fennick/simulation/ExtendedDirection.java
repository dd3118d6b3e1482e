package com.norvane.fennick.simulation;

public enum ExtendedDirection { INPORT, OUTPORT, EXTRAPORT }
