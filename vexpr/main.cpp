#include <cstdio>

#include "vexpr/driver.h"

int main(int argc, char** argv) { return vexpr::runCompiler(argc, argv, stdout, stderr); }
