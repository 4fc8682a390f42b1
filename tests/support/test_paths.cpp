// The one test file compiled with the checkout's absolute path. Every other test asks it for the folders, so their
// compile lines name no path of the checkout and a clone in another folder finds them in the compiler cache.
#include "support/test_paths.h"

namespace qm::test {

const std::string& SourceDir()
{
    static const std::string dir = QM_SOURCE_DIR;
    return dir;
}

const std::string& TestDataDir()
{
    static const std::string dir = QM_TEST_DATA_DIR;
    return dir;
}

} // namespace qm::test
