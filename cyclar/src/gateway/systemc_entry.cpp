// The SystemC library refers to the simulation kernel's entry point sc_main.
// cyclarexport uses only the fixed-point datatypes, so the kernel never
// runs; this definition satisfies the link of every program that loads it.
extern "C" int sc_main(int, char*[])
{
    return 0;
}
