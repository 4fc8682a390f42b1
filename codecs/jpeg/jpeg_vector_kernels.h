// Whether the scan coder's loops take the processor's vector instructions: where it has them, unless the tests
// turn them off to hold the plain loops to the same bytes.
#pragma once

namespace qm::jpeg {

bool UseVectorKernels();
void AllowVectorKernels(bool Allowed);

} // namespace qm::jpeg
