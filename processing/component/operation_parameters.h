// The parameter table of TCorvaneProc's operations: the values each operation can use, and the work that its
// parameters ask for, weighed against what the picture allows before anything starts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

// The size of the picture an operation is about to work on (0 x 0 without one), and its depth.
struct TCVPictureExtent
{
    int64_t Width = 0;
    int64_t Height = 0;
    int32_t BitsPerPixel = 24;
};

// The work a call may ask for, in pixel visits: minutes of processor time, whatever the picture. Only a runaway
// argument reaches it; ordinary work on the largest pictures stays far below.
inline constexpr double kOperationWorkBudget = double{int64_t{1} << 38};

// The budget in force, kOperationWorkBudget unless set: tests that run every operation with extreme arguments
// lower it, as the fuzz targets lower the picture limit, so that each call ends in moments. Safe to read from any
// thread.
double GetOperationWorkBudget();
void SetOperationWorkBudget(double Visits);

// Whether Operation may run with Values, its numeric arguments in the order it declares them (colours and kinds
// are left out, and Booleans too unless they choose what is made): each is finite and within its row's range,
// every picture the call makes fits the picture limit (core/bitmap/picture_limit.h), and the work the values ask
// for is within the budget. An operation without a row, or with another number of values, is refused: a row is
// written with the operation.
bool OperationParametersFit(std::string_view Operation, std::span<const double> Values,
                            const TCVPictureExtent& Picture);

// The operations that have a row, for the tests that match them with the component's methods.
std::span<const std::string_view> OperationsWithParameterRows();
// Those of them whose row weighs a picture the call makes, which can be larger than the picture.
std::span<const std::string_view> OperationsMakingPictures();

} // namespace qm
