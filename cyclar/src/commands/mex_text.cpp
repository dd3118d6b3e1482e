#include "mex_text.h"

std::string argumentText(const mxArray* array)
{
    const size_t n = mxGetN(array) + 1;
    char* buffer = static_cast<char*>(mxCalloc(n, 1));
    mxGetString(array, buffer, n);
    std::string text(buffer);
    mxFree(buffer);
    return text;
}
