// The I/O parameters' colour profiles as the colour conversion takes them, kept apart from io_params.h so that
// the many files that include the parameters do not also take the converters.
#pragma once

#include "codecs/common/colour_conversion.h"

class TIOParamsVals;

// The picture's own, the default and the output profile slot of Params; none for null.
TCVColourProfiles CVColourProfilesOf(TIOParamsVals* Params);
