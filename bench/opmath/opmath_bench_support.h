// What the operator library's benchmarks share: standard output closed
// while a generator writes its trace, and the layer's own cost per cell, a
// chain of adder cells built and elaborated.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "unitcore/cells.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signal.h"

namespace opmathbench {

// Standard output closed while the generator writes its trace.
class QuietStdout {
public:
    QuietStdout() : mSaved(dup(1)) {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(mSaved, 1);
        close(mSaved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int mSaved;
};

// A chain of `cells` 32-bit adder cells, elaborated.
inline void adderChain(int cells) {
    CModelOptions options(true);
    CModel model(&options, "chain");
    CNet* a = (new Signal(Unsigned(32), new CNet(&model), "a", ""))->net();
    CNet* b = a;
    for (int i = 0; i < cells; ++i) {
        CNet* s =
            (new CCell(&model, "add", unitcore::CellKind::Add, unitcore::CellParams(), {a, b}, Unsigned(32), nullptr))
                ->getOutput();
        b = a;
        a = s;
    }
    model.Reset();
}

}  // namespace opmathbench
