// TCVTWainParams: construction and the defaults.
#include "io/acquire/twain_params.h"

TCVTWainParams::TCVTWainParams(TComponent* Owner, bool MultiImageOwner)
    : FOwner(Owner), FMultiImageOwner(MultiImageOwner)
{
    SetDefaultParams();
}

void TCVTWainParams::SetDefaultParams()
{
    TCVTWSourceCaps caps;
    caps.FeederLoaded = SourceCaps.FeederLoaded;
    caps.DuplexSupported = SourceCaps.DuplexSupported;
    caps.PaperDetectable = SourceCaps.PaperDetectable;
    caps.FeederEnabled = FMultiImageOwner;
    caps.DuplexEnabled = FMultiImageOwner;
    caps.AutoFeed = FMultiImageOwner;
    SourceCaps = caps;
    ShowSourceUI = true;
    SkipNegotiation = false;
    SelectedSource = 0;
    AppVersionInfo.clear();
    AppManufacturer.clear();
    AppProductFamily.clear();
    AppProductName.clear();
    LastResultCode = 0;
    LastResultText.clear();
}
