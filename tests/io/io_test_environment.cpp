// Starts the library again with the I/O unit in its slot, so that the format registry exists for every test.
#include "io/io_unit.h"
#include "startup/startup.h"

#include <gtest/gtest.h>

namespace {

class TIOUnitEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        qm::RegisterIOUnit();
        // The test main started the library before this slot was filled: one restart runs every unit again.
        CVFinalizeCorvane();
        CVInitializeCorvane();
    }
};

[[maybe_unused]] testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new TIOUnitEnvironment);

} // namespace
