// How fast the machine runs right now, for records: a tool run takes longer
// on a loaded machine, and a comparison with records made at another time,
// under another load, would take that for the tool getting slower. Each
// case's record carries the time a fixed piece of work took as the case
// began, and kelo_compare judges durations against it.
#pragma once

namespace suite {

// Milliseconds of wall-clock time that the fixed work took: hashing a few
// MiB, some twenty milliseconds on an idle machine of today. The time, not the
// processor's: sharing the processor is what load does to a tool run.
double machine_speed_ms();

}  // namespace suite
