// The single-clock FIFO (vmdl_monofifo) of lpm_numwords words of lpm_width
// bits. At a clock edge sclr empties it (q becomes 0); otherwise a read
// (rdreq while not empty) takes the oldest word and a write (wrreq while not
// full) appends data, in that order, so a full FIFO takes no write even when
// it is read in the same edge. In normal mode q shows the word last read; in
// show-ahead mode (lpm_showahead ON) q shows the oldest word after each edge
// and keeps the last one shown while empty. usedw counts the words (modulo
// 2^lpm_widthu); almost_full is set from almost_full_value words on (when
// that is above 0), almost_empty below almost_empty_value. aclr empties it
// at once.
#include <cyclar/vmdl_contract.h>
#include <vastmodels/Model.h>

#include <algorithm>
#include <deque>

namespace {

using namespace vastmodels;

class Fifo : public Model {
protected:
    void start() override {
        mWidth = std::max(1, integer("lpm_width", 1));
        mDepth = static_cast<size_t>(std::max(1, integer("lpm_numwords", 2)));
        mShowAhead = textIs("lpm_showahead", "OFF", "ON");
        mAlmostFull = integer("almost_full_value", 0);
        mAlmostEmpty = integer("almost_empty_value", 0);
        clear();
    }

    void compute() override {
        if (high("aclr")) {
            clear();
        } else if (risen("clock")) {
            if (high("sclr"))
                clear();
            else
                step();
        }
        const int64_t used = static_cast<int64_t>(mWords.size());
        out("q", mQ);
        out("usedw", number(used, std::max(1, integer("lpm_widthu", 1))));
        outBit("full", mWords.size() == mDepth);
        outBit("empty", mWords.empty());
        outBit("almost_full", mAlmostFull > 0 && used >= mAlmostFull);
        outBit("almost_empty", used < mAlmostEmpty);
    }

private:
    void clear() {
        mWords.clear();
        mQ.resize(mWidth);
        mQ = 0u;
    }

    void step() {
        const bool read = high("rdreq") && !mWords.empty();
        const bool write = high("wrreq") && mWords.size() < mDepth;
        if (read) {
            if (!mShowAhead) mQ = mWords.front();
            mWords.pop_front();
        }
        if (write) mWords.push_back(fitted(in("data"), mWidth, false));
        if (mShowAhead && !mWords.empty()) mQ = mWords.front();
    }

    int mWidth = 1;
    size_t mDepth = 2;
    bool mShowAhead = false;
    int32_t mAlmostFull = 0;
    int32_t mAlmostEmpty = 0;
    std::deque<VLIB_UINTEGER> mWords;  // oldest first
    VLIB_UINTEGER mQ{0u, 1};
};

}  // namespace

extern "C" void* vmdl_create_model() { return createModel<Fifo>(); }
