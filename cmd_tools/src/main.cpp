// arithgen: the core generator's console program.
#include "arithgen/driver.h"

int main(int argc, char** argv) { return arithgen::programMain(argc, argv); }
