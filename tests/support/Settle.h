#pragma once

#include "dsp/EchoDelayLine.h"

namespace testing_support
{
// A sound too faint to leave anything behind (the loop's filters set states
// below 0.00001 to zero): played first, it makes an instance a running one,
// whose later changes glide. Until it has heard a sound an instance is fresh,
// and stands on its targets at once.
constexpr float faintestSound = 1.0e-6f;

// Runs blocks of silence (runSilentBlock, 16384 samples each) until the delay
// has glided onto its target; at least three, so the 200-sample smoothers rest too.
template <typename RunSilentBlock>
void settleDelay (const EchoDelayLine& line, RunSilentBlock&& runSilentBlock)
{
    for (int i = 0; i < 400; ++i)
    {
        if (i > 2 && line.getCurrentDelay() == (double) line.getTargetDelay())
            return;
        runSilentBlock();
    }
}
} // namespace testing_support
