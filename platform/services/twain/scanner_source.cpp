/*
 * Answers the requests a TWAIN application sends to a data source by driving one scanner. Entry
 * finds the request in a table, checks it against the current state and runs its handler, which
 * reads and writes the caller's record in place. Enabling moves the state to 5, the transfer-ready
 * event to 6 and handing out a page to 7; ending the transfer goes back to 6 or 5, and disabling
 * to 4. Scan settings live in the scanner's own options, while the page being transferred is kept
 * in FPage. FCondition holds the reason behind the latest failure.
 */
#include "platform/services/twain/scanner_source.h"

#include "platform/base/replacing_file.h"
#include "platform/devices/scanner/scanner_words.h"
#include "platform/services/twain/twain_dialogs.h"
#include "platform/services/wia/memory_bitmap.h"
#include "platform/ui/windows/messages.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace qm::twain {

namespace {

// Borrowed, not owned: whoever sets it keeps it alive until it is replaced or set back to null.
// Null means that requests are answered without test changes.
TSourceTestMode* gTestMode = nullptr;

// A buffered transfer's preferred buffer: whole rows of about this size.
constexpr uint32_t kPreferredBufferBytes = 64 * 1024;
// Left, top, right, bottom: GetImageLayout and SetImageLayout match these names to the frame's
// edges by index, so the order must stay.
const char* const kFrameOptions[4] = {"tl-x", "tl-y", "br-x", "br-y"};

// Mode and source values are matched in any letter case: a caller of this protocol may ask in any.
constexpr auto kAnyCase = qm::scanner::TWordCase::Ignored;

// Empty for a mode of none of the three kinds. Callers that walk the mode list pass over such a
// mode, so it is not offered.
std::optional<uint16_t> PixelTypeOfMode(const std::string& Mode)
{
    using qm::scanner::TModeKind;
    if (qm::scanner::IsModeOf(Mode, TModeKind::Colour, kAnyCase))
        return TWPT_RGB;
    if (qm::scanner::IsModeOf(Mode, TModeKind::Grey, kAnyCase))
        return TWPT_GRAY;
    if (qm::scanner::IsModeOf(Mode, TModeKind::LineArt, kAnyCase))
        return TWPT_BW;
    return std::nullopt;
}

// An enumeration of the values with the current and default ones marked (index 0 when absent).
TContainer Enumeration(uint16_t ItemType, std::vector<uint32_t> Items, uint32_t Current, uint32_t Default)
{
    TContainer c;
    c.ConType = TWON_ENUMERATION;
    c.ItemType = ItemType;
    const auto indexOf = [&](uint32_t v) {
        const auto it = std::find(Items.begin(), Items.end(), v);
        return it == Items.end() ? 0u : static_cast<uint32_t>(it - Items.begin());
    };
    // Both positions are looked up before the list is moved into the container. With items {1, 2,
    // 0}, a current value of 2 gives index 1.
    c.CurrentIndex = indexOf(Current);
    c.DefaultIndex = indexOf(Default);
    c.Items = std::move(Items);
    return c;
}

TContainer OneValue(uint16_t ItemType, uint32_t Value)
{
    TContainer c;
    c.ConType = TWON_ONEVALUE;
    c.ItemType = ItemType;
    c.Items = {Value};
    return c;
}

// The value a set container asks for: a one value's item, an enumeration's current item, a range's current value.
std::optional<uint32_t> RequestedValue(const TContainer& C)
{
    switch (C.ConType) {
    case TWON_ONEVALUE:
        // An empty item list makes at() throw, which Entry turns into TWCC_BUMMER.
        return C.Items.at(0);
    case TWON_ENUMERATION:
        // The index comes from the caller's container, so it is checked against the list before
        // use.
        if (C.CurrentIndex >= C.Items.size())
            return std::nullopt;
        return C.Items[C.CurrentIndex];
    case TWON_RANGE:
        return C.Current;
    default:
        return std::nullopt;
    }
}

// Where a file transfer writes when the caller names no file: the temporary folder (the system's when the
// environment names none that will do), under a name of this process's own, so that two processes scanning at once
// do not write over each other's page. Asked of a source manager's entry, which must not throw.
std::string DefaultTransferFile()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    return (folder / ("quillmere-twain-" + std::to_string(getpid()) + ".bmp")).string();
}

// A 1-bit memory bitmap as chocolate wants it: 0 black. The scanner's set bit is black, so the bits are inverted
// and the two palette entries swapped with them; the picture the palette describes stays the same, and a reader
// that takes the bits for their flavor, as the protocol lets it, reads it right.
void MakeChocolate(std::vector<uint8_t>& Dib)
{
    // The offsets hold for a bitmap that starts with its 40-byte header: the bit count is the
    // little-endian word at 14, and two palette entries of 4 bytes follow the header. Grey and
    // colour bitmaps fail the bit count test and stay as they are. A row byte of 0xF0 becomes
    // 0x0F; padding at the end of a row is inverted too, which changes nothing in the picture.
    constexpr size_t kHeaderBytes = 40;
    constexpr size_t kPaletteBytes = 8;
    if (Dib.size() < kHeaderBytes + kPaletteBytes || (Dib[14] | Dib[15] << 8) != 1)
        return;
    std::swap_ranges(Dib.begin() + kHeaderBytes, Dib.begin() + kHeaderBytes + 4, Dib.begin() + kHeaderBytes + 4);
    for (auto it = Dib.begin() + kHeaderBytes + kPaletteBytes; it != Dib.end(); ++it)
        *it = static_cast<uint8_t>(~*it);
}

// An empty feeder also comes out as TWCC_OPERATIONERROR here, which is why EnsurePage reports that
// case through a flag of its own.
uint16_t ConditionOfPage(const qm::scanner::TPageResult& Page)
{
    return Page.Jammed() ? TWCC_PAPERJAM : TWCC_OPERATIONERROR;
}

} // namespace

void SetSourceTestMode(TSourceTestMode* Mode)
{
    gTestMode = Mode;
}

// One request the source understands: its three codes, the first and last state in which it is
// allowed, both included, and the method that carries it out.
struct TScannerSource::TTriplet
{
    uint32_t DG;
    uint16_t DAT;
    uint16_t MSG;
    int32_t MinState;
    int32_t MaxState;
    uint16_t (TScannerSource::*Handler)(std::span<uint8_t>);
};

const TScannerSource::TTriplet* TScannerSource::FindTriplet(uint32_t DG, uint16_t DAT, uint16_t MSG)
{
    // Static, so the pointer handed back stays valid. The states carry the protocol's order:
    // capabilities and the layout are set in state 4, before enabling, while the file may still be
    // named in state 6, so that one batch can write each page to its own file. The strip transfer
    // is also allowed in 7, because its first strip already moves the state there; native and file
    // transfers hand out the page in one call.
    static const TTriplet triplets[] = {
        {DG_CONTROL, DAT_CAPABILITY, MSG_GET, 4, 7, &TScannerSource::GetCapability},
        {DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, 4, 7, &TScannerSource::GetCurrentCapability},
        {DG_CONTROL, DAT_CAPABILITY, MSG_SET, 4, 4, &TScannerSource::SetCapability},
        {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, 4, 4, &TScannerSource::EnableDS},
        {DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, 5, 5, &TScannerSource::DisableDS},
        {DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, 5, 7, &TScannerSource::ProcessEvent},
        {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, 6, 7, &TScannerSource::EndXfer},
        {DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, 6, 6, &TScannerSource::ResetXfers},
        {DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, 4, 6, &TScannerSource::GetSetupMemXfer},
        {DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, 4, 6, &TScannerSource::GetSetupFileXfer},
        {DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, 4, 6, &TScannerSource::SetSetupFileXfer},
        {DG_IMAGE, DAT_IMAGEINFO, MSG_GET, 6, 7, &TScannerSource::GetImageInfo},
        {DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, 4, 6, &TScannerSource::GetImageLayout},
        {DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, 4, 4, &TScannerSource::SetImageLayout},
        {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, 6, 6, &TScannerSource::NativeXfer},
        {DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, 6, 7, &TScannerSource::MemXfer},
        {DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, 6, 6, &TScannerSource::FileXfer},
    };
    for (const TTriplet& t : triplets)
        if (t.DG == DG && t.DAT == DAT && t.MSG == MSG)
            return &t;
    return nullptr;
}

TScannerSource::TScannerSource(TIdentity Identity, std::unique_ptr<qm::scanner::TScanner> Scanner)
    : FIdentity(std::move(Identity)), FScanner(std::move(Scanner))
{
    // Taken before a caller can change the resolution, so ResolutionContainer can go on reporting
    // it as the default. It asks the scanner, so FScanner must already be set and not null.
    FDefaultResolution = Resolution();
    FFile.FileName = DefaultTransferFile();
    FFile.Format = TWFF_BMP;
}

TScannerSource::~TScannerSource()
{
    // Done in the destructor's body, while FScanner still exists to be cancelled.
    EndScan();
}

uint16_t TScannerSource::Entry(uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data)
{
    // Cleared for each request, so that a condition left by an earlier failure is not taken for
    // this one's.
    FCondition = TWCC_SUCCESS;
    const TTriplet* t = FindTriplet(DG, DAT, MSG);
    if (t == nullptr)
        return Fail(TWCC_BADPROTOCOL);
    // DisableDS, for example, is allowed in state 5 alone; sent in state 6 it is refused here and
    // its handler does not run.
    if (FState < t->MinState || FState > t->MaxState)
        return Fail(TWCC_SEQERROR);
    // The caller is across the protocol's entry, which has no way to pass an exception on.
    try {
        return (this->*t->Handler)(Data);
    } catch (...) {
        return Fail(TWCC_BUMMER);
    }
}

// Capabilities ----------------------------------------------------------------------------------------------------

double TScannerSource::Resolution() const
{
    return FScanner->GetNumber("resolution").value_or(0);
}

// Finds the grey mode that has to serve for black and white: the device lists a depth of 1 but no
// line-art mode. Modes grey and colour with depths 1 and 8 give the grey mode's name; with a
// line-art mode added the answer is empty. The pixel type methods share this test, so what is
// offered, reported and set stays in step.
std::optional<std::string> TScannerSource::GreyModeAtOneBit() const
{
    const auto mode = FScanner->FindOption("mode");
    const auto depth = FScanner->FindOption("depth");
    if (!mode || !depth || std::find(depth->Words.begin(), depth->Words.end(), 1.0) == depth->Words.end())
        return std::nullopt;
    for (const std::string& s : mode->Strings)
        if (PixelTypeOfMode(s) == TWPT_BW)
            return std::nullopt; // black and white has a mode of its own
    for (const std::string& s : mode->Strings)
        if (PixelTypeOfMode(s) == TWPT_GRAY)
            return s;
    return std::nullopt;
}

std::optional<uint16_t> TScannerSource::CurrentPixelType() const
{
    if (const auto mode = FScanner->GetText("mode")) {
        const std::optional<uint16_t> type = PixelTypeOfMode(*mode);
        // A device without a line-art mode scans black and white as grey at one bit.
        if (type == TWPT_GRAY && FScanner->GetNumber("depth") == 1.0 && GreyModeAtOneBit())
            return TWPT_BW;
        return type;
    }
    // Without a mode option, the kind of frame the scanner is about to deliver decides, and
    // anything but a grey frame counts as colour. A mode text of unknown kind does not get here:
    // it has already given an empty answer.
    const auto p = FScanner->Parameters();
    if (!p)
        return std::nullopt;
    return p->Frame == qm::scanner::TFrameKind::Grey ? TWPT_GRAY : TWPT_RGB;
}

std::optional<std::string> TScannerSource::FeederSource() const
{
    const auto source = FScanner->FindOption("source");
    if (!source)
        return std::nullopt;
    // The name is returned as the device spells it, because FeederEnabled compares it exactly and
    // SetFeeder writes it back.
    for (const std::string& s : source->Strings)
        if (qm::scanner::NamesFeeder(s, kAnyCase))
            return s;
    return std::nullopt;
}

bool TScannerSource::FeederEnabled() const
{
    const auto feeder = FeederSource();
    return feeder && FScanner->GetText("source") == *feeder;
}

// The container's shape follows the option's constraint: a free option gives one value, a range
// gives a range and a list gives an enumeration. Empty, when the device has no such option, makes
// the capability unsupported.
std::optional<TContainer> TScannerSource::ResolutionContainer(bool CurrentOnly) const
{
    const auto option = FScanner->FindOption("resolution");
    if (!option)
        return std::nullopt;
    const uint32_t current = Fix32FromDouble(Resolution());
    if (CurrentOnly || option->Constraint == qm::scanner::TOptionConstraint::None)
        return OneValue(TWTY_FIX32, current);
    if (option->Constraint == qm::scanner::TOptionConstraint::Range) {
        TContainer c;
        c.ConType = TWON_RANGE;
        c.ItemType = TWTY_FIX32;
        c.Min = Fix32FromDouble(option->Min);
        c.Max = Fix32FromDouble(option->Max);
        // A range without a step of its own is given 1, since a step of 0 would never lead from
        // the minimum to the maximum.
        c.Step = Fix32FromDouble(option->Quant > 0 ? option->Quant : 1);
        c.Default = Fix32FromDouble(FDefaultResolution);
        c.Current = current;
        return c;
    }
    std::vector<uint32_t> items;
    for (const double w : option->Words)
        items.push_back(Fix32FromDouble(w));
    return Enumeration(TWTY_FIX32, std::move(items), current, Fix32FromDouble(FDefaultResolution));
}

std::optional<TContainer> TScannerSource::PixelTypeContainer(bool CurrentOnly) const
{
    const auto current = CurrentPixelType();
    if (!current)
        return std::nullopt;
    const auto mode = FScanner->FindOption("mode");
    if (CurrentOnly || !mode)
        return OneValue(TWTY_UINT16, *current);
    std::vector<uint32_t> types;
    // Several device modes can be of one kind, so a type already in the list is not added again:
    // two grey modes offer TWPT_GRAY once.
    for (const std::string& s : mode->Strings)
        if (const auto t = PixelTypeOfMode(s); t && std::find(types.begin(), types.end(), *t) == types.end())
            types.push_back(*t);
    // This cannot repeat an entry, since GreyModeAtOneBit answers only when no listed mode is
    // black and white.
    if (GreyModeAtOneBit())
        types.push_back(TWPT_BW);
    // Taken before the list is moved into the call: argument order is the compiler's choice.
    const uint32_t first = types.empty() ? 0 : types.front();
    return Enumeration(TWTY_UINT16, std::move(types), *current, first);
}

std::optional<TContainer> TScannerSource::BitDepthContainer(bool CurrentOnly) const
{
    const auto type = CurrentPixelType();
    if (!type)
        return std::nullopt;
    // The scanner counts bits per sample, while this capability counts bits per pixel: a colour
    // depth of 8 is reported as 24.
    const uint32_t samples = *type == TWPT_RGB ? 3 : 1;
    const auto depth = FScanner->FindOption("depth");
    const double currentDepth = FScanner->GetNumber("depth").value_or(*type == TWPT_BW ? 1 : 8);
    const auto current = static_cast<uint32_t>(currentDepth) * samples;
    // Black and white has a single depth, even where the option lists others for the grey mode
    // that stands in for it.
    if (CurrentOnly || !depth || *type == TWPT_BW)
        return OneValue(TWTY_UINT16, current);
    // Colour is offered at whole bytes per sample: a 3-bit colour image is not one a caller can hold.
    std::vector<uint32_t> items;
    // Depths 1, 8 and 16 are offered as 1, 8 and 16 in grey, and as 24 and 48 in colour.
    for (const double w : depth->Words)
        if (samples == 1 || w >= 8)
            items.push_back(static_cast<uint32_t>(w) * samples);
    const uint32_t first = items.empty() ? current : items.front();
    return Enumeration(TWTY_UINT16, std::move(items), current, first);
}

// The one place that decides which capabilities exist: an empty answer means unsupported, and
// KnowsCapability relies on that. CurrentOnly asks for the present value alone instead of the
// whole choice.
std::optional<TContainer> TScannerSource::CapabilityContainer(uint16_t Cap, bool CurrentOnly) const
{
    // The default passed on is the value 0, which is the first entry of each list given below.
    const auto fixed = [&](std::vector<uint32_t> Items, uint32_t Current) {
        return CurrentOnly ? OneValue(TWTY_UINT16, Current) : Enumeration(TWTY_UINT16, std::move(Items), Current, 0);
    };
    switch (Cap) {
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION:
        return ResolutionContainer(CurrentOnly);
    case ICAP_PIXELTYPE:
        return PixelTypeContainer(CurrentOnly);
    case ICAP_BITDEPTH:
        return BitDepthContainer(CurrentOnly);
    case ICAP_UNITS:
        return fixed({TWUN_INCHES}, TWUN_INCHES);
    case ICAP_COMPRESSION:
        return fixed({TWCP_NONE}, TWCP_NONE);
    case ICAP_XFERMECH:
        return fixed({TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY}, FXferMech);
    case ICAP_PIXELFLAVOR:
        return fixed({TWPF_CHOCOLATE, TWPF_VANILLA}, FPixelFlavor);
    case CAP_FEEDERENABLED:
        return OneValue(TWTY_BOOL, FeederEnabled() ? 1 : 0);
    case CAP_INDICATORS:
        return OneValue(TWTY_BOOL, FIndicators ? 1 : 0);
    case ICAP_UNDEFINEDIMAGESIZE:
        return OneValue(TWTY_BOOL, FUndefinedImageSize ? 1 : 0);
    default:
        return std::nullopt;
    }
}

uint16_t TScannerSource::SetPixelType(uint32_t Type)
{
    const auto mode = FScanner->FindOption("mode");
    // Without a mode option the type cannot be changed, so a request succeeds only if it names the
    // type already in use.
    if (!mode)
        return CurrentPixelType() == Type ? TWCC_SUCCESS : TWCC_BADVALUE;
    if (const auto grey = GreyModeAtOneBit(); grey && (Type == TWPT_BW || Type == TWPT_GRAY)) {
        // Black and white is grey at one bit here; grey asked for after it takes the device's grey depth back.
        if (!FScanner->SetText("mode", *grey).Ok())
            return TWCC_BADVALUE;
        // The depth is read after the mode is set, so a change the mode brings with it counts. A
        // depth of 16 is kept for grey; a depth of 1, left from black and white, is replaced by 8.
        if (Type == TWPT_GRAY && FScanner->GetNumber("depth") != 1.0)
            return TWCC_SUCCESS;
        return FScanner->SetNumber("depth", Type == TWPT_BW ? 1 : 8).Ok() ? TWCC_SUCCESS : TWCC_BADVALUE;
    }
    // Where several modes are of the wanted type, the first one listed is set.
    for (const std::string& s : mode->Strings)
        if (PixelTypeOfMode(s) == Type)
            return FScanner->SetText("mode", s).Ok() ? TWCC_SUCCESS : TWCC_BADVALUE;
    return TWCC_BADVALUE;
}

uint16_t TScannerSource::SetBitDepth(uint32_t Depth)
{
    // Only a depth that BitDepthContainer offers for the current pixel type is accepted, so a
    // caller sets the pixel type first: 24 is refused while the type is black and white.
    const auto offered = BitDepthContainer(false);
    if (!offered || std::find(offered->Items.begin(), offered->Items.end(), Depth) == offered->Items.end())
        return TWCC_BADVALUE;
    if (!FScanner->FindOption("depth"))
        return TWCC_SUCCESS; // the one depth there is
    const uint32_t samples = CurrentPixelType() == TWPT_RGB ? 3 : 1;
    // Back from bits per pixel to bits per sample: 48 in colour sets a depth of 16.
    return FScanner->SetNumber("depth", Depth / samples).Ok() ? TWCC_SUCCESS : TWCC_BADVALUE;
}

uint16_t TScannerSource::SetFeeder(bool Enabled)
{
    const auto feeder = FeederSource();
    // With no feeder, switching it off is already done and switching it on is impossible.
    if (!feeder)
        return Enabled ? TWCC_BADVALUE : TWCC_SUCCESS;
    if (Enabled)
        return FScanner->SetText("source", *feeder).Ok() ? TWCC_SUCCESS : TWCC_BADVALUE;
    // FindOption answers a copy: a loop straight over its strings would read them after the copy is gone.
    const auto source = FScanner->FindOption("source");
    if (!source)
        return TWCC_BADVALUE;
    // There is no plain off switch: the first source with another name is chosen instead. If the
    // feeder is the only source, the request is refused.
    for (const std::string& s : source->Strings)
        if (s != *feeder)
            return FScanner->SetText("source", s).Ok() ? TWCC_SUCCESS : TWCC_BADVALUE;
    return TWCC_BADVALUE;
}

uint16_t TScannerSource::SetCapabilityValue(uint16_t Cap, uint16_t ItemType, uint32_t Value)
{
    // The value arrives as 32 raw bits whose meaning depends on the item type, so a value sent
    // under another type is refused, not converted.
    const auto expect = [&](uint16_t Type) { return ItemType == Type; };
    switch (Cap) {
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION:
        if (!expect(TWTY_FIX32))
            return TWCC_BADVALUE;
        // Both axes share the one resolution option, so setting either changes the two of them.
        return FScanner->SetNumber("resolution", Fix32ToDouble(Value)).Ok() ? TWCC_SUCCESS : TWCC_BADVALUE;
    case ICAP_PIXELTYPE:
        return expect(TWTY_UINT16) ? SetPixelType(Value) : TWCC_BADVALUE;
    case ICAP_BITDEPTH:
        return expect(TWTY_UINT16) ? SetBitDepth(Value) : TWCC_BADVALUE;
    case ICAP_UNITS:
    case ICAP_COMPRESSION:
        // 0 is the one value offered for each of these, inches and no compression, so there is
        // nothing to store.
        return expect(TWTY_UINT16) && Value == 0 ? TWCC_SUCCESS : TWCC_BADVALUE;
    case ICAP_XFERMECH:
        if (!expect(TWTY_UINT16) || Value > TWSX_MEMORY)
            return TWCC_BADVALUE;
        FXferMech = static_cast<uint16_t>(Value);
        return TWCC_SUCCESS;
    case ICAP_PIXELFLAVOR:
        if (!expect(TWTY_UINT16) || Value > TWPF_VANILLA)
            return TWCC_BADVALUE;
        FPixelFlavor = static_cast<uint16_t>(Value);
        return TWCC_SUCCESS;
    case CAP_FEEDERENABLED:
        // A TWAIN boolean is 16 bits wide, so the upper half of the item does not count: 0x10000
        // is false, 1 is true.
        return expect(TWTY_BOOL) ? SetFeeder((Value & 0xFFFF) != 0) : TWCC_BADVALUE;
    case CAP_INDICATORS:
        if (!expect(TWTY_BOOL))
            return TWCC_BADVALUE;
        FIndicators = (Value & 0xFFFF) != 0;
        return TWCC_SUCCESS;
    case ICAP_UNDEFINEDIMAGESIZE:
        if (!expect(TWTY_BOOL))
            return TWCC_BADVALUE;
        FUndefinedImageSize = (Value & 0xFFFF) != 0;
        return TWCC_SUCCESS;
    default:
        return TWCC_CAPUNSUPPORTED;
    }
}

bool TScannerSource::KnowsCapability(uint16_t Cap) const
{
    return CapabilityContainer(Cap, true).has_value() || (gTestMode != nullptr && gTestMode->KnowsEveryCapability);
}

uint16_t TScannerSource::AnswerCapability(std::span<uint8_t> Data, bool CurrentOnly)
{
    // Only the capability's number is taken from the caller's record; the container type and
    // handle in it are replaced by the answer's.
    const auto record = ReadCapability(Data);
    if (!record)
        return Fail(TWCC_BADVALUE);
    if (gTestMode != nullptr)
        if (const auto it = gTestMode->Answers.find(record->Cap); it != gTestMode->Answers.end()) {
            // A copy goes into the block, so the test's answer is still there for the next
            // request.
            const TBlockHandle block = AdoptBlock(std::vector<uint8_t>(it->second.second));
            if (block == 0)
                return Fail(TWCC_LOWMEMORY);
            WriteCapability({record->Cap, it->second.first, block}, Data);
            return TWRC_SUCCESS;
        }
    auto container = CapabilityContainer(record->Cap, CurrentOnly);
    // Reached when a test claims every capability: one the source has no value for is answered
    // with a plain 0.
    if (!container && KnowsCapability(record->Cap))
        container = OneValue(TWTY_UINT16, 0);
    if (!container)
        return Fail(TWCC_CAPUNSUPPORTED);
    // The block is made before the record is written, so when memory runs out the record does not
    // name a block that does not exist. Under the protocol the caller frees the block.
    const TBlockHandle block = WriteContainer(*container);
    if (block == 0)
        return Fail(TWCC_LOWMEMORY);
    WriteCapability({record->Cap, container->ConType, block}, Data);
    return TWRC_SUCCESS;
}

uint16_t TScannerSource::GetCapability(std::span<uint8_t> Data)
{
    return AnswerCapability(Data, false);
}

uint16_t TScannerSource::GetCurrentCapability(std::span<uint8_t> Data)
{
    return AnswerCapability(Data, true);
}

uint16_t TScannerSource::SetCapability(std::span<uint8_t> Data)
{
    const auto record = ReadCapability(Data);
    if (!record)
        return Fail(TWCC_BADVALUE);
    // Checked before the container is read, so an unknown capability is reported as unsupported
    // whatever the container holds.
    if (!KnowsCapability(record->Cap))
        return Fail(TWCC_CAPUNSUPPORTED);
    const auto container = ReadContainer(record->hContainer, record->ConType);
    if (!container)
        return Fail(TWCC_BADVALUE);
    if (gTestMode != nullptr) {
        // Noted before the refusal below, so a test sees the refused requests too.
        gTestMode->Sets.emplace_back(record->Cap, *container);
        if (gTestMode->Refused.contains(record->Cap))
            return Fail(TWCC_BADVALUE);
        // A capability known through the test mode alone has nothing behind it to set; noting the
        // request is all that is done.
        if (!CapabilityContainer(record->Cap, true))
            return TWRC_SUCCESS;
    }
    const auto value = RequestedValue(*container);
    if (!value)
        return Fail(TWCC_BADVALUE);
    const uint16_t condition = SetCapabilityValue(record->Cap, container->ItemType, *value);
    return condition == TWCC_SUCCESS ? TWRC_SUCCESS : Fail(condition);
}

// User interface and events ----------------------------------------------------------------------------------------

uint16_t TScannerSource::EnableDS(std::span<uint8_t> Data)
{
    // The answer to enabling is not given here but posted to the caller's window. The caller
    // passes that message to ProcessEvent, which knows it by its number and by the source's id in
    // wParam and takes the event from lParam.
    const auto ui = ReadUserInterface(Data);
    if (!ui)
        return Fail(TWCC_BADVALUE);
    uint16_t event = MSG_XFERREADY;
    if (ui->ShowUI != 0) {
        const TComponentPtr<TTwainSourceDialog> dialog = MakeComponent<TTwainSourceDialog>(nullptr);
        dialog->SourceName = FIdentity.ProductName;
        // A cancelled dialog still enables the source: the caller is asked to close it and does so
        // through DisableDS, which needs state 5.
        if (!dialog->Execute())
            event = MSG_CLOSEDSREQ;
    }
    // The window must take the event, or the caller would wait for it for ever.
    if (!PostMessage(ui->hParent, kSourceEventMessage, FIdentity.Id, event))
        return Fail(TWCC_BADVALUE);
    // Set only once the message is posted, so a failed request leaves the source in state 4.
    FState = 5;
    return TWRC_SUCCESS;
}

uint16_t TScannerSource::DisableDS(std::span<uint8_t>)
{
    // Drops the page and stops the scanner first, so a later enabling starts with a fresh scan.
    EndScan();
    FState = 4;
    return TWRC_SUCCESS;
}

uint16_t TScannerSource::ProcessEvent(std::span<uint8_t> Data)
{
    auto event = ReadEvent(Data);
    if (!event)
        return Fail(TWCC_BADVALUE);
    std::optional<TWindowMessage> message;
    {
        // The lock is held just for the copy; from here on the message is read from this process's
        // own copy.
        const TLockedBlock locked(event->pEvent);
        if (!locked)
            return Fail(TWCC_BADVALUE);
        message = ReadWindowMessage(locked.Bytes());
    }
    if (!message)
        return Fail(TWCC_BADVALUE);
    event->TWMessage = MSG_NULL;
    // A message of another kind or for another source is not ours. It goes back with MSG_NULL, and
    // TWRC_NOTDSEVENT tells the caller to dispatch it itself.
    if (message->message != kSourceEventMessage || message->wParam != FIdentity.Id) {
        WriteEvent(*event, Data);
        return TWRC_NOTDSEVENT;
    }
    event->TWMessage = static_cast<uint16_t>(message->lParam);
    // Only state 5 starts a transfer. A second such message in state 6 or 7 is still answered as
    // ours but does not set the rows already sent back to 0.
    if (event->TWMessage == MSG_XFERREADY && FState == 5) {
        FState = 6;
        FXferDone = false;
        FNextRow = 0;
    }
    WriteEvent(*event, Data);
    return TWRC_DSEVENT;
}

// Pages and transfers ----------------------------------------------------------------------------------------------

bool TScannerSource::EnsurePage(bool* NoMoreDocuments)
{
    // One page serves all requests until its transfer ends, so the size GetImageInfo reports is
    // that of the page handed out afterwards.
    if (FPage)
        return true;
    // Asked before the page is read, because the finished page has a definite height and no longer
    // shows that the length was unknown. A negative line count is the scanner's way of saying so.
    const auto before = FScanner->Parameters();
    FLengthAtEnd = before && before->Lines < 0;
    qm::scanner::TPageResult page = FScanner->ReadPage();
    if (!page.Ok()) {
        // Callers return TWRC_FAILURE directly after a false answer, so that the condition set
        // here, a jam for instance, is the one reported.
        FCondition = ConditionOfPage(page);
        if (NoMoreDocuments != nullptr)
            *NoMoreDocuments = page.NoMoreDocuments();
        EndScan();
        return false;
    }
    FPage = std::move(page.Page);
    return true;
}

void TScannerSource::EndScan()
{
    FPage.reset();
    // The scanner knows whether a scan is under way, and waits for its reader only then.
    FScanner->Cancel();
}

// The exact row size once a page is held, before that the scanner's forecast, and 0 when it has
// none. It does not start a scan.
uint32_t TScannerSource::RowBytesAhead() const
{
    if (FPage)
        return static_cast<uint32_t>(FPage->RowBytes);
    const auto p = FScanner->Parameters();
    if (!p)
        return 0;
    return static_cast<uint32_t>(std::max<int64_t>(0, qm::scanner::PageRowBytes(*p)));
}

uint16_t TScannerSource::EndXfer(std::span<uint8_t> Data)
{
    // Checked before the page is dropped, so a record that is too small changes nothing.
    if (Data.size() < kPendingXfersSize)
        return Fail(TWCC_BADVALUE);
    FPage.reset();
    TPendingXfers pending;
    uint16_t rc = TWRC_SUCCESS;
    // The feeder's next page is read now: whether there is one is known only by scanning it. An empty feeder is
    // the batch's normal end; any other failure (a jam) ends it too, but the caller must learn why, so the
    // condition stays and the answer says to ask for it. The transfer has ended either way.
    bool empty = false;
    // The old page has to be gone by now, or EnsurePage would find it and report it as the next
    // one.
    if (FeederEnabled() && EnsurePage(&empty)) {
        // 1 stands for at least one more page: the source reads one ahead and does not know how
        // many follow.
        pending.Count = 1;
    } else {
        EndScan();
        // FCondition was cleared by Entry, so a failure in it can only come from the read just
        // tried. An empty feeder is turned back into success.
        if (FCondition != TWCC_SUCCESS && !empty)
            rc = TWRC_CHECKSTATUS;
        else
            FCondition = TWCC_SUCCESS;
    }
    // State 6 lets the caller go straight on to the next page without another transfer-ready
    // event; state 5 leaves it to disable the source.
    FState = pending.Count > 0 ? 6 : 5;
    FXferDone = false;
    FNextRow = 0;
    WritePendingXfers(pending, Data);
    return rc;
}

uint16_t TScannerSource::ResetXfers(std::span<uint8_t> Data)
{
    if (Data.size() < kPendingXfersSize)
        return Fail(TWCC_BADVALUE);
    // Gives up the whole batch, including a page read ahead by EndXfer.
    EndScan();
    FState = 5;
    WritePendingXfers({}, Data);
    return TWRC_SUCCESS;
}

uint16_t TScannerSource::GetSetupMemXfer(std::span<uint8_t> Data)
{
    // At least 1, because the preferred size below divides by it.
    const uint32_t row = std::max<uint32_t>(1, RowBytesAhead());
    TSetupMemXfer setup;
    setup.MinBufSize = row;
    setup.MaxBufSize = TWON_DONTCARE32;
    // Rounded down to whole rows: at 2550 bytes a row, 65536 / 2550 gives 25 rows, or 63750 bytes.
    // A row of 100000 bytes would give 0 rows, so the larger of the two sizes keeps it at one row.
    setup.Preferred = std::max(row, kPreferredBufferBytes / row * row);
    return WriteSetupMemXfer(setup, Data) ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
}

uint16_t TScannerSource::GetSetupFileXfer(std::span<uint8_t> Data)
{
    // A copy, so that a test's format appears in the answer without changing what the source
    // keeps.
    TSetupFileXfer setup = FFile;
    if (gTestMode != nullptr && gTestMode->FileFormat)
        setup.Format = *gTestMode->FileFormat;
    return WriteSetupFileXfer(setup, Data) ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
}

bool TScannerSource::FailTransferForTest()
{
    // Counts down, so a test asking for 2 sees the next two transfers fail and the third go ahead.
    // The transfers call it before EnsurePage, so a failure made here reads no page and leaves the
    // state alone.
    if (gTestMode == nullptr || gTestMode->FailingTransfers <= 0)
        return false;
    --gTestMode->FailingTransfers;
    FCondition = TWCC_OPERATIONERROR;
    return true;
}

uint16_t TScannerSource::SetSetupFileXfer(std::span<uint8_t> Data)
{
    // A refused record leaves the earlier file name in place, since FFile is replaced only after
    // the check.
    const auto setup = ReadSetupFileXfer(Data);
    // Bitmap files only: the one format this source writes.
    if (!setup || setup->Format != TWFF_BMP || setup->FileName.empty())
        return Fail(TWCC_BADVALUE);
    FFile = *setup;
    return TWRC_SUCCESS;
}

uint16_t TScannerSource::GetImageInfo(std::span<uint8_t> Data)
{
    if (Data.size() < kImageInfoSize)
        return Fail(TWCC_BADVALUE);
    // The size is known for certain only from the page itself, so this request may scan the whole
    // page and take as long as that does.
    if (!EnsurePage())
        return TWRC_FAILURE;
    const qm::scanner::TScannedPage& p = *FPage;
    TImageInfo info;
    info.XResolution = info.YResolution = Resolution();
    info.ImageWidth = p.Width;
    // Until its last strip is out, a page the scanner could not size beforehand has no length yet.
    info.ImageLength = FUndefinedImageSize && FLengthAtEnd && !FXferDone ? -1 : p.Height;
    info.SamplesPerPixel = static_cast<int16_t>(p.Channels);
    for (int i = 0; i < p.Channels && i < 8; ++i)
        info.BitsPerSample[static_cast<size_t>(i)] = static_cast<int16_t>(p.Depth);
    info.BitsPerPixel = static_cast<int16_t>(p.Depth * p.Channels);
    // Taken from the page as scanned and not from the mode option: 3 channels are colour, 1
    // channel at depth 1 is black and white, and the rest is grey.
    info.PixelType = static_cast<int16_t>(p.Channels == 3 ? TWPT_RGB : p.Depth == 1 ? TWPT_BW : TWPT_GRAY);
    info.Compression = TWCP_NONE;
    if (gTestMode != nullptr && gTestMode->RewriteImageInfo)
        gTestMode->RewriteImageInfo(info);
    WriteImageInfo(info, Data);
    return TWRC_SUCCESS;
}

uint16_t TScannerSource::GetImageLayout(std::span<uint8_t> Data)
{
    if (Data.size() < kImageLayoutSize)
        return Fail(TWCC_BADVALUE);
    double edges[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto option = FScanner->FindOption(kFrameOptions[i]);
        const double v = FScanner->GetNumber(kFrameOptions[i]).value_or(0);
        // An edge in millimetres is divided by 25.4, so 215.9 becomes 8.5 inches. An edge that is
        // missing or has a unit of no known length is reported as 0.
        if (const auto perInch = option ? qm::scanner::UnitsPerInch(*option, Resolution()) : std::nullopt)
            edges[i] = v / *perInch;
    }
    TImageLayout layout;
    layout.Frame = {edges[0], edges[1], edges[2], edges[3]};
    layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 1;
    WriteImageLayout(layout, Data);
    return TWRC_SUCCESS;
}

uint16_t TScannerSource::SetImageLayout(std::span<uint8_t> Data)
{
    const auto layout = ReadImageLayout(Data);
    if (!layout)
        return Fail(TWCC_BADVALUE);
    const TFrame& f = layout->Frame;
    // A frame without area or starting before the origin is refused before the scanner is asked
    // anything.
    if (f.Right <= f.Left || f.Bottom <= f.Top || f.Left < 0 || f.Top < 0)
        return Fail(TWCC_BADVALUE);
    const double edges[4] = {f.Left, f.Top, f.Right, f.Bottom};
    double wanted[4] = {};
    std::optional<double> before[4];
    // This pass only converts the edges and notes the present ones; nothing is set until all four
    // options are known to exist. 8.5 inches becomes 215.9 for an edge in millimetres.
    for (int i = 0; i < 4; ++i) {
        const auto option = FScanner->FindOption(kFrameOptions[i]);
        if (!option)
            return Fail(TWCC_BADVALUE);
        // An edge in a unit of no known length is taken for millimetres, the unit backends give the area in.
        wanted[i] =
            edges[i] * qm::scanner::UnitsPerInch(*option, Resolution()).value_or(qm::scanner::kMillimetresPerInch);
        before[i] = FScanner->GetNumber(kFrameOptions[i]);
    }
    bool inexact = false;
    for (int i = 0; i < 4; ++i) {
        const qm::scanner::TOptionSetResult r = FScanner->SetNumber(kFrameOptions[i], wanted[i]);
        if (!r.Ok()) {
            // A frame half taken is no frame the caller asked for: the edges already set go back.
            for (int j = i - 1; j >= 0; --j)
                if (before[j])
                    FScanner->SetNumber(kFrameOptions[j], *before[j]);
            return Fail(TWCC_BADVALUE);
        }
        // One edge the device had to adjust is enough for TWRC_CHECKSTATUS, which tells the caller
        // to read back the frame really in force.
        inexact = inexact || r.Inexact;
    }
    return inexact ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
}

uint16_t TScannerSource::NativeXfer(std::span<uint8_t> Data)
{
    if (Data.size() < kHandleSize)
        return Fail(TWCC_BADVALUE);
    // The size check comes first, so a record that cannot hold the handle does not cost a scan.
    if (FailTransferForTest() || !EnsurePage())
        return TWRC_FAILURE;
    std::vector<uint8_t> bitmap;
    if (!qm::wia::WritePageBitmap(*FPage, static_cast<int32_t>(std::lround(Resolution())), false, bitmap))
        return Fail(TWCC_BADVALUE);
    if (FPixelFlavor == TWPF_CHOCOLATE)
        MakeChocolate(bitmap);
    const TBlockHandle block = AdoptBlock(std::move(bitmap));
    // The state has not moved yet, so after a failure the page is still held and the transfer can
    // be tried again.
    if (block == 0)
        return Fail(TWCC_LOWMEMORY);
    WriteHandle(block, Data);
    // State 7 bars a second native transfer of the same page; the caller has to end this one with
    // EndXfer.
    FState = 7;
    FXferDone = true;
    return TWRC_XFERDONE;
}

uint16_t TScannerSource::FileXfer(std::span<uint8_t>)
{
    if (FailTransferForTest() || !EnsurePage())
        return TWRC_FAILURE;
    std::vector<uint8_t> bitmap;
    if (!qm::wia::WritePageBitmap(*FPage, static_cast<int32_t>(std::lround(Resolution())), true, bitmap))
        return Fail(TWCC_BADVALUE);
    // The application names the file, which may be one of its user's: it is replaced whole or not at all.
    try {
        qm::ReplaceFileContent(FFile.FileName, bitmap.data(), static_cast<int64_t>(bitmap.size()));
    } catch (const std::exception&) {
        // Caught here and not left to Entry, so the caller learns that the operation failed
        // instead of getting the general TWCC_BUMMER.
        return Fail(TWCC_OPERATIONERROR);
    }
    FState = 7;
    FXferDone = true;
    return TWRC_XFERDONE;
}

uint16_t TScannerSource::MemXfer(std::span<uint8_t> Data)
{
    if (FState == 7 && FXferDone)
        return Fail(TWCC_SEQERROR); // the page is out whole; only the end of the transfer may follow
    auto strip = ReadImageMemXfer(Data);
    // An address would not fit the record's 32 bits in this process: by pointer or by handle, TheMem is the
    // block's handle.
    if (!strip || (strip->Flags & (TWMF_HANDLE | TWMF_POINTER)) == 0)
        return Fail(TWCC_BADVALUE);
    if (FailTransferForTest() || !EnsurePage())
        return TWRC_FAILURE;
    const qm::scanner::TScannedPage& p = *FPage;
    // Stays locked to the end of the method, because the rows are copied and inverted inside the
    // block.
    const TLockedBlock buffer(strip->TheMem);
    const auto rowBytes = static_cast<uint32_t>(p.RowBytes);
    // The smaller of the length the caller states and the block's real size, so a length stated
    // too large cannot lead the copy past the block.
    const size_t usable = std::min<size_t>(strip->Length, buffer.Bytes().size());
    if (!buffer || rowBytes == 0 || usable < rowBytes)
        return Fail(TWCC_BADVALUE);
    // As many whole rows as fit, or what is left of the page. With 63750 bytes and 2550 a row that
    // is 25 rows; a page of 3310 rows takes 132 such strips and a last one of 10.
    const auto rows =
        static_cast<uint32_t>(std::min<size_t>(usable / rowBytes, static_cast<size_t>(p.Height) - FNextRow));
    uint8_t* to = buffer.Bytes().data();
    const uint8_t* from = p.Rows.data() + size_t{FNextRow} * rowBytes;
    std::copy(from, from + size_t{rows} * rowBytes, to);
    // The scanner's set bit is black; chocolate has 0 black.
    if (p.Depth == 1 && p.Channels == 1 && FPixelFlavor == TWPF_CHOCOLATE)
        for (size_t i = 0; i < size_t{rows} * rowBytes; ++i)
            to[i] = static_cast<uint8_t>(~to[i]);
    strip->Compression = TWCP_NONE;
    strip->BytesPerRow = rowBytes;
    strip->Columns = static_cast<uint32_t>(p.Width);
    strip->Rows = rows;
    strip->XOffset = 0;
    // The strip's first row, so it has to be taken before FNextRow moves on below.
    strip->YOffset = FNextRow;
    strip->BytesWritten = rows * rowBytes;
    // A test changes only the record the caller sees; FNextRow goes on by the rows really copied.
    if (gTestMode != nullptr && gTestMode->RewriteStrip)
        gTestMode->RewriteStrip(*strip);
    WriteImageMemXfer(*strip, Data);
    FNextRow += rows;
    FState = 7;
    FXferDone = FNextRow >= static_cast<uint32_t>(p.Height);
    // The last strip itself carries TWRC_XFERDONE; TWRC_SUCCESS means that rows remain and the
    // caller should ask again.
    return FXferDone ? TWRC_XFERDONE : TWRC_SUCCESS;
}

} // namespace qm::twain
