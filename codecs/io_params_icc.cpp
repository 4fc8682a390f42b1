// The colour profiles of the I/O parameters: made on first use, freed and copied. The only place that needs the
// profile holder's class.
#include "codecs/io_params.h"

#include "codecs/io_params_icc_stand_in.h"

void qm::TCVICCDeleter::operator()(TCVICC* Profile) const
{
    delete Profile;
}

namespace {

TCVICC* Profile(TCVICCPtr& Slot)
{
    if (Slot == nullptr)
        Slot.reset(new TCVICC(false));
    return Slot.get();
}

// A profile Source has is copied into this object's (made when missing); one Source lacks is freed here.
void AssignProfile(TCVICCPtr& Slot, const TCVICCPtr& Source)
{
    if (Source != nullptr)
        Profile(Slot)->Assign(Source.get());
    else
        Slot.reset();
}

} // namespace

TCVICC* TIOParamsVals::GetInputICC()
{
    return Profile(InputICC);
}

TCVICC* TIOParamsVals::GetDefaultICC()
{
    return Profile(DefaultICC);
}

TCVICC* TIOParamsVals::GetOutputICC()
{
    if (OutputICC == nullptr)
        Profile(OutputICC)->Assign_sRGBProfile();
    return OutputICC.get();
}

void TIOParamsVals::AssignProfiles(const TIOParamsVals& Source)
{
    AssignProfile(InputICC, Source.InputICC);
    AssignProfile(OutputICC, Source.OutputICC);
    AssignProfile(DefaultICC, Source.DefaultICC);
}
