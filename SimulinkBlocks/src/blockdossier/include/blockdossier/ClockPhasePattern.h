// The clock-phase gate of phase-selected blocks: a pattern of one character
// per enabled clock step, '0' for a step the block skips. It restarts before
// its first phase after start and after every clear, so the first enabled
// step of a pattern of two or more characters is always skipped. An empty
// pattern or a single character other than "0" selects every step.
#ifndef BLOCKDOSSIER_CLOCKPHASEPATTERN_H
#define BLOCKDOSSIER_CLOCKPHASEPATTERN_H

#include <cstddef>
#include <string>
#include <vector>

class ClockPhasePattern {
public:
    explicit ClockPhasePattern(std::string const& pattern);

    // Whether the current step is one of the selected phases.
    bool active() const;
    // Moves on by one enabled step; a clear returns before the first phase.
    void step(bool enable, bool clear);

private:
    bool all_phases;
    std::vector<bool> phases;
    std::size_t position; // phases.size(): before the first phase
};

#endif
