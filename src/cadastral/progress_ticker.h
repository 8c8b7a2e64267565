#pragma once

#include "cadastral/cadastral_load.h"

namespace navrik {

// Passes progress on only when the whole percentage changes, so a loop over
// millions of rows calls the (possibly repainting) callback at most 101 times.
class ProgressTicker {
public:
    ProgressTicker(const ProgressFn& fn, qint64 total) : fn_(fn), total_(total > 0 ? total : 0) {}

    void update(qint64 done)
    {
        if (!fn_ || total_ == 0)
            return;
        const int percent = int(qMin<qint64>(100, done * 100 / total_));
        if (percent != last_) {
            last_ = percent;
            fn_(percent);
        }
    }

private:
    const ProgressFn& fn_;
    qint64 total_;
    int last_ = -1;
};

}  // namespace navrik
