// The accuracy an operator's header states, in the form its tests and the
// core generator read it: a result lies within `ulps` units in the last
// place of the exact value's binade (below the normal range, the
// subnormals' last place) plus `absolute`. A class states its accuracy
// through a static accuracy() beside its header's text.
#pragma once

namespace opmath {

struct Accuracy {
    double ulps;
    double absolute = 0;
};

}  // namespace opmath
