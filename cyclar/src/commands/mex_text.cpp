#include "mex_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string argumentText(const mxArray* array)
{
    const size_t n = mxGetN(array) + 1;
    char* buffer = static_cast<char*>(mxCalloc(n, 1));
    mxGetString(array, buffer, n);
    std::string text(buffer);
    mxFree(buffer);
    return text;
}

void refuseWrongCall(const char* command, const char* takes, int nrhs, int nlhs)
{
    if (nrhs == 0 && nlhs == 0)
        return;
    const std::string id = std::string(command) + ":usage";
    mexErrMsgIdAndTxt(id.c_str(), "takes %s; it was called with %d argument%s and %d result%s.", takes, nrhs,
                      nrhs == 1 ? "" : "s", nlhs, nlhs == 1 ? "" : "s");
}

void requireReadable(const char* command, const char* role, const std::string& path)
{
    if (std::FILE* file = std::fopen(path.c_str(), "r")) {
        std::fclose(file);
        return;
    }
    const std::string id = std::string(command) + ":cannotOpenFile";
    mexErrMsgIdAndTxt(id.c_str(), "cannot open the %s '%s': %s.", role, path.c_str(), std::strerror(errno));
}
