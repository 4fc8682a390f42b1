// The I/O unit's globals, start-up and shut-down.
#include "io/component/io_unit.h"

#include "codecs/compression/tiff_lzw.h"
#include "codecs/gif/gif_lzw.h"

#include "codecs/common/colour_conversion.h"
#include "core/base/defs.h"
#include "core/base/io_globals.h"
#include "core/colour/cmyk_profile.h"
#include "io/formats/format_registry.h"
#include "io/graphics/cv_graphic.h"
#include "io/plugins/ext_io_plugins.h"
#include "platform/base/internet.h"
#include "platform/devices/media/media_runtime.h"
#include "processing/convert/quantizer.h"

// Holds two settings of the I/O unit and sets up and releases the state it shares with other
// units. Start-up writes each switch explicitly, so a start that follows a shut-down begins from
// the same values as the first one. Shut-down gives back the registry, the internet layer and the
// CMYK profiles.
constinit int32_t cvgMaxImageEMFSize = 8000;
QM_CONSTINIT_STRING std::string cvgTWainLogName;

void CVInitialize_corvaneio()
{
    CVInstallGIFLZW();
    CVInstallTIFFLZW();
    DefTEMPPATH.clear();
    qm::CreateFormatRegistry();
    CVRegisterGraphicClasses();
    qm::InternetStartup();
    gAVIFILEinit = false;
    cvgTWainLogName.clear();
    CVConvertColorFunction = &CVDefaultConvertColorFunction;
    cvgEnableCMS = false;
    cvgObjectsTIFFTag = 40101;
    cvgColorReductionAlgorithm = -1;
    cvgColorReductionQuality = -1;
    cvgUseRelativeStreams = false;
    cvgUseCMYKProfile = true;
    // Drops any pair left from earlier use, so none is carried into the new start.
    qm::FreeCMYKProfilePair();
    cvgMaxImageEMFSize = 8000;
}

void CVFinalize_corvaneio()
{
    qm::FreeCMYKProfilePair();
    // Plug-in formats go while the registry still exists.
    qm::UnloadExtIOPlugins();
    qm::FreeFormatRegistry();
    qm::InternetShutdown();
    // GStreamer cannot be started twice in one process, so only the media layer's own state goes.
    if (gAVIFILEinit)
        qm::media::ReleaseMediaState();
    // Cleared after the test above, so a repeated shut-down does not release the media state
    // again.
    gAVIFILEinit = false;
}
