// vexpr: the C-expression datapath compiler's console program.
#include <cstdio>

#include <console/exit.h>
#include <fileout/interrupt.h>

#include "vexpr/driver.h"

int main(int argc, char** argv) {
  // An interrupted run leaves the earlier design file as it was.
  fileout::armInterruptCleanup();
  return console::checkedExit(vexpr::runCompiler(argc, argv, stdout, stderr), "vexpr: ");
}
