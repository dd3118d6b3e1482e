/* Preloaded into a program under test: raises a signal in it when it closes
 * a file whose name's last part holds the text of FENBA_SIGNAL_AT_CLOSE, the
 * signal numbered by FENBA_SIGNAL_NUMBER, before the file is closed. A test
 * interrupts a writer so at the last moment before it moves a file it has
 * written into place. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int fclose(FILE* file) {
    static int (*closeFile)(FILE*) = NULL;
    if (!closeFile) closeFile = (int (*)(FILE*))dlsym(RTLD_NEXT, "fclose");
    const char* text = getenv("FENBA_SIGNAL_AT_CLOSE");
    const char* number = getenv("FENBA_SIGNAL_NUMBER");
    if (text && *text && number && file) {
        char link[64], name[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(file));
        const ssize_t length = readlink(link, name, sizeof name - 1);
        if (length > 0) {
            name[length] = '\0';
            const char* last = strrchr(name, '/');
            if (strstr(last ? last + 1 : name, text)) raise(atoi(number));
        }
    }
    return closeFile(file);
}
