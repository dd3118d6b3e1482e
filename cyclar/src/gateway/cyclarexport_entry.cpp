// cyclarexport is loaded as a MATLAB module by the products that carry it;
// its entry point does nothing.
#include "mex.h"

void mexFunction(int, mxArray*[], int, const mxArray*[])
{
}
