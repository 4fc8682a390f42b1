// The colour profiles of the I/O parameters: made on first use, freed and copied.
#include "codecs/params/io_params.h"

#include "codecs/params/colour_profiles.h"

namespace {

TCVICC* Profile(std::unique_ptr<TCVICC>& Slot)
{
    if (Slot == nullptr)
        Slot = std::make_unique<TCVICC>(false);
    return Slot.get();
}

// A profile Source has is copied into this object's (made when missing); one Source lacks is freed here. The
// built-in sRGB profile keeps no bytes, so copying its bytes would leave an empty, unusable profile: it is
// chosen again instead.
void AssignProfile(std::unique_ptr<TCVICC>& Slot, const std::unique_ptr<TCVICC>& Source)
{
    if (Source == nullptr)
        Slot.reset();
    else if (Source->IsValid() && Source->GetProfileSize() == 0)
        Profile(Slot)->Assign_sRGBProfile();
    else
        Profile(Slot)->Assign(Source.get());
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
    return CVOutputProfile(OutputICC);
}

void TIOParamsVals::AssignProfiles(const TIOParamsVals& Source)
{
    AssignProfile(InputICC, Source.InputICC);
    AssignProfile(OutputICC, Source.OutputICC);
    AssignProfile(DefaultICC, Source.DefaultICC);
}

TCVColourProfiles CVColourProfilesOf(TIOParamsVals* Params)
{
    if (Params == nullptr)
        return {};
    return {Params->InputICC.get(), Params->DefaultICC.get(), &Params->OutputICC};
}
