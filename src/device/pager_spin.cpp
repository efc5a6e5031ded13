// When to spin for the page that follows a pager answer.

#include "device/pager_spin.h"

#include <algorithm>

bool pager_spin_due(PagerSpin& spin) {
    if (spin.skip == 0) return true;
    --spin.skip;
    return false;
}

void pager_spin_done(PagerSpin& spin, bool reply_arrived) {
    if (reply_arrived) {
        spin.backoff = 0;
        return;
    }
    spin.backoff = std::min(std::max(1, spin.backoff * 2), kMaxSpinBackoff);
    spin.skip = spin.backoff;
}
