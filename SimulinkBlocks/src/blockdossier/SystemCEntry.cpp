// The SystemC library refers to the simulation kernel's entry point sc_main.
// Only its fixed-point datatypes are used here, so the kernel never runs; this
// definition satisfies the link of every program and module that loads the
// framework.
extern "C" int sc_main(int, char*[]) { return 0; }
