// What the processor runs beyond the baseline, asked once: loops compiled for these instructions are chosen at run
// time by the answers.
#pragma once

namespace qm {

bool CpuHasSsse3();
bool CpuHasAvx2();

} // namespace qm
