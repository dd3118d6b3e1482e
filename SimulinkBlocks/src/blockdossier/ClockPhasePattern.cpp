/*
 * Steps through a text of clock phases, one per character, where '0' means inactive and a position
 * equal to the size means before the first phase.
 */
#include <blockdossier/ClockPhasePattern.h>

ClockPhasePattern::ClockPhasePattern(std::string const& pattern)
{
    all_phases = pattern.empty() || (pattern.size() == 1 && pattern != "0");
    if (all_phases) {
        phases.push_back(true);
    } else {
        for (char c : pattern)
            phases.push_back(c != '0');
    }
    position = phases.size();
}

bool ClockPhasePattern::active() const { return all_phases || (position != phases.size() && phases[position]); }

void ClockPhasePattern::step(bool enable, bool clear)
{
    if (clear) {
        position = phases.size();
    } else if (enable) {
        if (position != phases.size())
            ++position;
        // For the pattern 10, enabled steps after a clear take position from 2 to 0, 1, 0.
        if (position == phases.size())
            position = 0;
    }
}
