// The parameter table of TCorvaneProc's operations: the values each operation can use, and the work that its
// parameters ask for, weighed against what the picture allows before anything starts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

// The size of the picture an operation is about to work on (0 x 0 without one).
struct TCVPictureExtent
{
    int64_t Width = 0;
    int64_t Height = 0;
};

// The work a call may ask for, in pixel visits: the picture's pixels many times over, and never less than a fixed
// floor, so that small pictures still take every ordinary setting.
double WorkBudget(const TCVPictureExtent& Picture);

// Whether Operation may run with Values, its numeric arguments in the order it declares them (Booleans, colours
// and kinds are left out): each is finite and within its row's range, and the work that they ask for is within
// the picture's budget. An operation without a row, or with another number of values, is refused: a row is
// written with the operation.
bool OperationParametersFit(std::string_view Operation, std::span<const double> Values,
                            const TCVPictureExtent& Picture);

// The operations that have a row, for the tests that match them with the component's methods.
std::span<const std::string_view> OperationsWithParameterRows();

} // namespace qm
