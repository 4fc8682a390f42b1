// The folders the tests read from: the source tree and the test data beside it.
#pragma once

#include <string>

namespace qm::test {

// The checkout's root (for fuzz/ and its seeds).
const std::string& SourceDir();
// tests/data, without a trailing slash.
const std::string& TestDataDir();

} // namespace qm::test
