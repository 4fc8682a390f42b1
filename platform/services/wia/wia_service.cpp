#include "platform/services/wia/wia_service.h"

#include "platform/devices/scanner/scanner.h"
#include "platform/devices/scanner/scanner_words.h"
#include "platform/services/wia/memory_bitmap.h"
#include "platform/services/wia/wia_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace qm::wia {

namespace {

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Backends' mode and source values are matched as they write them, as this service always has.
constexpr auto kAsWritten = qm::scanner::TWordCase::AsWritten;

bool Allowed(const qm::scanner::TScanOption& Option, double Value)
{
    switch (Option.Constraint) {
    case qm::scanner::TOptionConstraint::Range:
        return Value >= Option.Min && Value <= Option.Max;
    case qm::scanner::TOptionConstraint::WordList:
        return std::find(Option.Words.begin(), Option.Words.end(), Value) != Option.Words.end();
    default:
        return true;
    }
}

} // namespace

TVariantIdentifier IdentifierFromText(const char* Text)
{
    // {D1-D2-D3-D4[0..1]-D4[2..7]}: D1 to D3 are numbers stored little-endian, D4 bytes as written.
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    TVariantIdentifier id;
    const size_t length = std::strlen(Text);
    if (length != 38 || Text[0] != '{' || Text[37] != '}')
        return {};
    std::array<uint8_t, 16> written{};
    size_t at = 1;
    size_t byte = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0 && Text[at++] != '-')
            return {};
        for (int i = 0; i < kGroups[g]; i += 2, at += 2) {
            const int hi = HexDigit(Text[at]);
            const int lo = HexDigit(Text[at + 1]);
            if (hi < 0 || lo < 0)
                return {};
            written[byte++] = static_cast<uint8_t>(hi * 16 + lo);
        }
    }
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        id.Bytes[static_cast<size_t>(i)] = written[static_cast<size_t>(kOrder[i])];
    return id;
}

#define QM_WIA_IDENTIFIER(Function, Text)                              \
    const TVariantIdentifier& Function()                               \
    {                                                                  \
        static const TVariantIdentifier id = IdentifierFromText(Text); \
        return id;                                                     \
    }
QM_WIA_IDENTIFIER(FormatMemoryBmp, "{b96b3caa-0728-11d3-9d7b-0000f81ef32e}")
QM_WIA_IDENTIFIER(FormatBmp, "{b96b3cab-0728-11d3-9d7b-0000f81ef32e}")
QM_WIA_IDENTIFIER(FormatJpeg, "{b96b3cae-0728-11d3-9d7b-0000f81ef32e}")
QM_WIA_IDENTIFIER(CommandTakePicture, "{af933cac-acad-11d2-a093-00c04f72dc3c}")
QM_WIA_IDENTIFIER(CommandSynchronize, "{9b26b7b2-acad-11d2-a093-00c04f72dc3c}")
QM_WIA_IDENTIFIER(EventItemCreated, "{4c8f4ef5-e14f-11d2-b326-00c04f68ce61}")
QM_WIA_IDENTIFIER(EventItemDeleted, "{1d22a559-e14f-11d2-b326-00c04f68ce61}")
QM_WIA_IDENTIFIER(EventTreeUpdated, "{c9859b91-4ab2-4cd6-a1fc-582eec55e585}")
#undef QM_WIA_IDENTIFIER

// One device: the settings that are the service's own (medium, format, page count), the scanner's settings made
// through the service, and the scanner they are made on. The scanner is open only while an operation needs it (a
// property read or write, a dialog, a transfer): a device that is connected and idle leaves it free for TWAIN and
// other programs. A backend may start afresh at every opening, so what was set is set again each time.
class TDevice
{
public:
    explicit TDevice(TDeviceInfo Info) : FInfo(std::move(Info)) {}

    // Keeps the scanner open while it lives, opening it when no other use has; the last use to end closes it.
    class TUse
    {
    public:
        explicit TUse(TDevice& Device) : FScanner(Device.Open()) {}
        bool Ok() const { return FScanner != nullptr; }

    private:
        std::shared_ptr<qm::scanner::TScanner> FScanner;
    };

    // The open scanner: only while a use lives.
    qm::scanner::TScanner& Scanner() const
    {
        const std::lock_guard lock(FLock);
        return *FOpen.lock();
    }
    const TDeviceInfo& Info() const { return FInfo; }

    // Sets an option and remembers it for the next opening.
    qm::scanner::TOptionSetResult SetText(const std::string& Name, const std::string& Value)
    {
        return Remember(Name, Value, Scanner().SetText(Name, Value));
    }
    qm::scanner::TOptionSetResult SetNumber(const std::string& Name, double Value)
    {
        return Remember(Name, Value, Scanner().SetNumber(Name, Value));
    }

    int32_t Tymed = kTymedCallback;
    TVariantIdentifier Format = FormatMemoryBmp();
    int32_t Pages = 0;
    std::string LastError;
    // The page being sent, kept from transfer to transfer (see WritePageBitmap).
    std::vector<uint8_t> Bitmap;

    // The first value of the mode option's list of the kind, or nothing.
    std::optional<std::string> ModeNamed(qm::scanner::TModeKind Kind) const
    {
        const auto mode = Scanner().FindOption("mode");
        if (!mode)
            return std::nullopt;
        for (const std::string& s : mode->Strings)
            if (qm::scanner::IsModeOf(s, Kind, kAsWritten))
                return s;
        return std::nullopt;
    }

    // 0 black and white, 2 grey, 3 colour, from the mode and depth.
    int32_t Datatype() const
    {
        const std::string mode = Scanner().GetText("mode").value_or("");
        if (qm::scanner::IsModeOf(mode, qm::scanner::TModeKind::Colour, kAsWritten))
            return kDatatypeColor;
        if (qm::scanner::IsModeOf(mode, qm::scanner::TModeKind::LineArt, kAsWritten) ||
            Scanner().GetNumber("depth") == 1.0)
            return kDatatypeThreshold;
        return kDatatypeGrayscale;
    }

    int32_t SetDatatype(int32_t Type)
    {
        std::optional<std::string> mode;
        double depth = 8;
        if (Type == kDatatypeColor) {
            mode = ModeNamed(qm::scanner::TModeKind::Colour);
        } else if (Type == kDatatypeGrayscale) {
            mode = ModeNamed(qm::scanner::TModeKind::Grey);
        } else if (Type == kDatatypeThreshold) {
            mode = ModeNamed(qm::scanner::TModeKind::LineArt);
            if (!mode)
                mode = ModeNamed(qm::scanner::TModeKind::Grey);
            depth = 1;
        }
        if (!mode || !SetText("mode", *mode).Ok())
            return kInvalidArg;
        // A backend without a depth option has its depth in the mode.
        if (Scanner().FindOption("depth") && !SetNumber("depth", depth).Ok())
            return kInvalidArg;
        return kOk;
    }

    int32_t Resolution() const
    {
        return static_cast<int32_t>(std::lround(Scanner().GetNumber("resolution").value_or(0)));
    }

    // An option of the scan area in its units and in pixels at the current resolution: a geometry property counts
    // pixels. A unit of no known length is taken for millimetres, the unit backends give the area in.
    double UnitsPerInch(const qm::scanner::TScanOption& Option) const
    {
        return qm::scanner::UnitsPerInch(Option, Resolution()).value_or(qm::scanner::kMillimetresPerInch);
    }
    int32_t Pixels(const qm::scanner::TScanOption& Option, double Units) const
    {
        return static_cast<int32_t>(std::lround(Units * Resolution() / UnitsPerInch(Option)));
    }
    double Units(const qm::scanner::TScanOption& Option, int32_t Pixels) const
    {
        const int32_t resolution = Resolution();
        return resolution > 0 ? Pixels * UnitsPerInch(Option) / resolution : 0;
    }

    std::optional<int32_t> Geometry(int32_t Id) const
    {
        const bool x = Id == kIpsXpos || Id == kIpsXextent;
        const auto option = Scanner().FindOption(x ? "tl-x" : "tl-y");
        const auto from = Scanner().GetNumber(x ? "tl-x" : "tl-y");
        const auto to = Scanner().GetNumber(x ? "br-x" : "br-y");
        if (!option || !from || !to)
            return std::nullopt;
        return Id == kIpsXpos || Id == kIpsYpos ? Pixels(*option, *from) : Pixels(*option, *to - *from);
    }

    int32_t SetGeometry(int32_t Id, int32_t Value)
    {
        const bool x = Id == kIpsXpos || Id == kIpsXextent;
        const char* fromName = x ? "tl-x" : "tl-y";
        const char* toName = x ? "br-x" : "br-y";
        const auto from = Scanner().GetNumber(fromName);
        const auto to = Scanner().GetNumber(toName);
        const auto fromOption = Scanner().FindOption(fromName);
        const auto toOption = Scanner().FindOption(toName);
        if (!from || !to || !fromOption || !toOption || Value < 0)
            return kInvalidArg;
        // Moving the area keeps its extent; SANE would clamp an area that leaves the bed, a property refuses it.
        const bool move = Id == kIpsXpos || Id == kIpsYpos;
        const double units = Units(*fromOption, Value);
        const double newFrom = move ? units : *from;
        const double newTo = move ? units + (*to - *from) : *from + units;
        if (!Allowed(*fromOption, newFrom) || !Allowed(*toOption, newTo))
            return kInvalidArg;
        const bool ok = SetNumber(toName, newTo).Ok() && SetNumber(fromName, newFrom).Ok();
        return ok ? kOk : kInvalidArg;
    }

    bool FeederSelected() const
    {
        const std::string source = Scanner().GetText("source").value_or("");
        return qm::scanner::NamesFeeder(source, kAsWritten);
    }

private:
    using TSetting = std::pair<std::string, std::variant<double, std::string>>;

    std::shared_ptr<qm::scanner::TScanner> Open()
    {
        const std::lock_guard lock(FLock);
        if (std::shared_ptr<qm::scanner::TScanner> open = FOpen.lock())
            return open;
        std::shared_ptr<qm::scanner::TScanner> scanner = qm::scanner::TScanner::Open(FInfo.DeviceID);
        if (!scanner)
            return nullptr;
        for (const TSetting& setting : FSettings)
            std::visit(
                [&](const auto& Value) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(Value)>, double>)
                        scanner->SetNumber(setting.first, Value);
                    else
                        scanner->SetText(setting.first, Value);
                },
                setting.second);
        FOpen = scanner;
        return scanner;
    }

    // The settings are made again in the order they were last made: a mode comes before the depth set in it.
    qm::scanner::TOptionSetResult Remember(const std::string& Name, std::variant<double, std::string> Value,
                                           qm::scanner::TOptionSetResult Result)
    {
        if (!Result.Ok())
            return Result;
        const std::lock_guard lock(FLock);
        std::erase_if(FSettings, [&](const TSetting& Setting) { return Setting.first == Name; });
        FSettings.emplace_back(Name, std::move(Value));
        return Result;
    }

    TDeviceInfo FInfo;
    // The uses share the open scanner; the device only looks at it.
    mutable std::mutex FLock;
    std::weak_ptr<qm::scanner::TScanner> FOpen;
    std::vector<TSetting> FSettings;
};

namespace {

// Valid values of a numeric option in pixels or dots per inch: a range as minimum, nominal, maximum, step; a
// word list as count, nominal, values.
int32_t NumericAttributes(const qm::scanner::TScanOption& Option, double Scale, int32_t Nominal, int32_t& Flags,
                          TValidValues& Values)
{
    const auto scaled = [&](double v) { return static_cast<int32_t>(std::lround(v * Scale)); };
    Flags = kPropRead | kPropWrite;
    if (Option.Constraint == qm::scanner::TOptionConstraint::Range) {
        Flags |= kPropRange;
        Values.Integers = {scaled(Option.Min), Nominal, scaled(Option.Max), std::max(1, scaled(Option.Quant))};
    } else if (Option.Constraint == qm::scanner::TOptionConstraint::WordList) {
        Flags |= kPropList;
        Values.Integers = {static_cast<int32_t>(Option.Words.size()), Nominal};
        for (double w : Option.Words)
            Values.Integers.push_back(scaled(w));
    } else {
        Flags |= kPropNone;
    }
    return kOk;
}

void ListOf(std::initializer_list<int32_t> Items, int32_t Nominal, int32_t& Flags, TValidValues& Values)
{
    Flags = kPropRead | kPropWrite | kPropList;
    Values.Integers = {static_cast<int32_t>(Items.size()), Nominal};
    Values.Integers.insert(Values.Integers.end(), Items.begin(), Items.end());
}

int32_t DepthOf(int32_t Datatype)
{
    return Datatype == kDatatypeColor ? 24 : Datatype == kDatatypeGrayscale ? 8 : 1;
}

// A scanner status handed up as the service's error.
int32_t ErrorOf(const qm::scanner::TPageResult& Page)
{
    if (Page.NoMoreDocuments())
        return kPaperEmpty;
    return Page.Jammed() ? kPaperJam : kGeneralError;
}

} // namespace

// The items of a scanner: the root (the device's settings) and one image item, the scan.
class TScannerItem final : public TItem
{
public:
    enum class TKind
    {
        Root,
        Image
    };
    TScannerItem(std::shared_ptr<TDevice> Device, TKind Kind) : FDevice(std::move(Device)), FKind(Kind) {}

    int32_t GetItemType() const override;
    std::vector<std::shared_ptr<TItem>> EnumChildItems() const override;
    int32_t ReadProperty(int32_t Id, TVariant& Value) const override;
    int32_t WriteProperty(int32_t Id, const TVariant& Value) override;
    int32_t GetPropertyAttributes(int32_t Id, int32_t& Flags, TValidValues& Values) const override;
    // The scanner has one image item: single image or not, the choice is that item with the settings picked.
    int32_t DeviceDlg(HWND Parent, bool SingleImage, std::vector<std::shared_ptr<TItem>>& Chosen) override;
    // Scanners know no command: take-picture and the rest are refused.
    int32_t DeviceCommand(const TVariantIdentifier& Command, std::shared_ptr<TItem>& NewItem) override;
    // A scanner's items are its own settings: nothing to delete.
    int32_t DeleteItem() override { return kInvalidArg; }
    // Scans and hands over the pages: one with the callback medium, every page the feeder holds (up to the
    // root's page count) with the multi-page medium.
    int32_t GetBandedData(IDataCallback& Callback) override;
    // SANE's text of what ended the last transfer that failed.
    std::string LastErrorText() const override;

private:
    std::shared_ptr<TDevice> FDevice;
    TKind FKind;
};

int32_t TScannerItem::GetItemType() const
{
    return FKind == TKind::Root ? kItemFolder | kItemRoot | kItemDevice : kItemImage | kItemFile | kItemTransfer;
}

std::vector<std::shared_ptr<TItem>> TScannerItem::EnumChildItems() const
{
    if (FKind != TKind::Root)
        return {};
    return {std::make_shared<TScannerItem>(FDevice, TKind::Image)};
}

int32_t TScannerItem::ReadProperty(int32_t Id, TVariant& Value) const
{
    TDevice& d = *FDevice;
    if (FKind == TKind::Root) {
        switch (Id) {
        case kIpaItemName:
            Value = std::string("Root");
            return kOk;
        case kDipDevId:
            Value = d.Info().DeviceID;
            return kOk;
        case kDipDevName:
            Value = d.Info().DeviceName;
            return kOk;
        case kDipVendDesc:
            Value = d.Info().VendorDescription;
            return kOk;
        case kDipServerName:
            Value = d.Info().ServerName;
            return kOk;
        case kDpsDocumentHandlingSelect: {
            const TDevice::TUse use(d);
            if (!use.Ok())
                return kGeneralError;
            Value = d.FeederSelected() ? kFeeder : kFlatbed;
            return kOk;
        }
        case kDpsPages:
            Value = d.Pages;
            return kOk;
        default:
            return kInvalidArg;
        }
    }
    switch (Id) {
    case kIpaItemName:
        Value = std::string("Scan");
        return kOk;
    case kIpaFormat:
        Value = d.Format;
        return kOk;
    case kIpaTymed:
        Value = d.Tymed;
        return kOk;
    default:
        break;
    }
    // The rest are the scanner's settings.
    const TDevice::TUse use(d);
    if (!use.Ok())
        return kGeneralError;
    switch (Id) {
    case kIpaDatatype:
        Value = d.Datatype();
        return kOk;
    case kIpaDepth:
        Value = DepthOf(d.Datatype());
        return kOk;
    case kIpsXres:
    case kIpsYres:
        Value = d.Resolution();
        return kOk;
    case kIpsXpos:
    case kIpsYpos:
    case kIpsXextent:
    case kIpsYextent: {
        const auto pixels = d.Geometry(Id);
        if (!pixels)
            return kInvalidArg;
        Value = *pixels;
        return kOk;
    }
    default:
        return kInvalidArg;
    }
}

int32_t TScannerItem::WriteProperty(int32_t Id, const TVariant& Value)
{
    TDevice& d = *FDevice;
    if (Id == kIpaFormat) {
        const auto* format = std::get_if<TVariantIdentifier>(&Value);
        // The scanner core gives bitmaps only: a JPEG (or any other) format is refused.
        if (format == nullptr || (*format != FormatMemoryBmp() && *format != FormatBmp()))
            return kInvalidArg;
        d.Format = *format;
        return kOk;
    }
    int32_t v = 0;
    if (!VariantToInt(Value, v))
        return kInvalidArg;
    if (FKind == TKind::Root && Id == kDpsPages) {
        if (v < 0)
            return kInvalidArg;
        d.Pages = v;
        return kOk;
    }
    if (FKind == TKind::Image && Id == kIpaTymed) {
        if (v != kTymedCallback && v != kTymedMultipageCallback)
            return kInvalidArg;
        d.Tymed = v;
        return kOk;
    }
    const TDevice::TUse use(d);
    if (!use.Ok())
        return kGeneralError;
    if (FKind == TKind::Root) {
        if (Id == kDpsDocumentHandlingSelect) {
            const auto source = d.Scanner().FindOption("source");
            if (!source)
                return v == kFlatbed ? kOk : kInvalidArg;
            for (const std::string& s : source->Strings) {
                const bool feeder = qm::scanner::NamesFeeder(s, kAsWritten);
                if ((v == kFeeder) == feeder && (v == kFeeder || v == kFlatbed))
                    return d.SetText("source", s).Ok() ? kOk : kInvalidArg;
            }
            return kInvalidArg;
        }
        return kInvalidArg;
    }
    switch (Id) {
    case kIpaDatatype:
        return d.SetDatatype(v);
    case kIpaDepth:
        return d.SetDatatype(v == 24 ? kDatatypeColor : v == 8 ? kDatatypeGrayscale : v == 1 ? kDatatypeThreshold : -1);
    case kIpsXres:
    case kIpsYres: {
        // SANE clamps a value outside the option's constraint; a property refuses it.
        const auto option = d.Scanner().FindOption("resolution");
        if (!option || !Allowed(*option, v))
            return kInvalidArg;
        return d.SetNumber("resolution", v).Ok() ? kOk : kInvalidArg;
    }
    case kIpsXpos:
    case kIpsYpos:
    case kIpsXextent:
    case kIpsYextent:
        return d.SetGeometry(Id, v);
    default:
        return kInvalidArg;
    }
}

int32_t TScannerItem::GetPropertyAttributes(int32_t Id, int32_t& Flags, TValidValues& Values) const
{
    TDevice& d = *FDevice;
    Values = {};
    const TDevice::TUse use(d);
    if (!use.Ok())
        return kGeneralError;
    TVariant current;
    if (ReadProperty(Id, current) != kOk)
        return kInvalidArg;
    int32_t nominal = 0;
    VariantToInt(current, nominal);
    switch (Id) {
    case kIpaDatatype:
        ListOf({kDatatypeThreshold, kDatatypeGrayscale, kDatatypeColor}, nominal, Flags, Values);
        return kOk;
    case kIpaDepth:
        ListOf({1, 8, 24}, nominal, Flags, Values);
        return kOk;
    case kIpaTymed:
        ListOf({kTymedCallback, kTymedMultipageCallback}, nominal, Flags, Values);
        return kOk;
    case kDpsPages:
        Flags = kPropRead | kPropWrite | kPropRange;
        Values.Integers = {0, nominal, 0x7fffffff, 1};
        return kOk;
    case kDpsDocumentHandlingSelect:
        if (const auto source = d.Scanner().FindOption("source"); source && source->Strings.size() > 1) {
            ListOf({kFeeder, kFlatbed}, nominal, Flags, Values);
            return kOk;
        }
        ListOf({kFlatbed}, nominal, Flags, Values);
        return kOk;
    case kIpaFormat:
        Flags = kPropRead | kPropWrite | kPropList;
        Values.IsIdentifiers = true;
        Values.Identifiers = {FormatMemoryBmp(), FormatBmp()};
        return kOk;
    case kIpsXres:
    case kIpsYres:
        if (const auto option = d.Scanner().FindOption("resolution"))
            return NumericAttributes(*option, 1, nominal, Flags, Values);
        break;
    case kIpsXpos:
    case kIpsYpos:
    case kIpsXextent:
    case kIpsYextent: {
        const bool x = Id == kIpsXpos || Id == kIpsXextent;
        if (const auto option = d.Scanner().FindOption(x ? "br-x" : "br-y"))
            return NumericAttributes(*option, d.Resolution() / d.UnitsPerInch(*option), nominal, Flags, Values);
        break;
    }
    default:
        break;
    }
    Flags = kPropRead | kPropNone;
    return kOk;
}

int32_t TScannerItem::DeviceDlg(HWND Parent, bool /*SingleImage*/, std::vector<std::shared_ptr<TItem>>& Chosen)
{
    Chosen.clear();
    if (FKind != TKind::Root)
        return kInvalidArg;
    // One opening for the whole dialog: the settings shown and the ones chosen.
    const TDevice::TUse use(*FDevice);
    if (!use.Ok())
        return kGeneralError;
    const std::shared_ptr<TItem> image = EnumChildItems().front();
    const TComponentPtr<TWiaAcquireDialog> dialog = MakeComponent<TWiaAcquireDialog>(nullptr);
    dialog->Owner = Parent;
    dialog->DeviceName = FDevice->Info().DeviceName;
    TVariant value;
    int32_t flags = 0;
    TValidValues valid;
    if (image->GetPropertyAttributes(kIpaDatatype, flags, valid) == kOk && valid.Integers.size() >= 2)
        dialog->Datatypes.assign(valid.Integers.begin() + 2, valid.Integers.end());
    if (image->ReadProperty(kIpaDatatype, value) == kOk)
        VariantToInt(value, dialog->Datatype);
    if (image->GetPropertyAttributes(kIpsXres, flags, valid) == kOk && (flags & kPropRange) != 0 &&
        valid.Integers.size() >= 3) {
        dialog->MinResolution = valid.Integers[0];
        dialog->MaxResolution = valid.Integers[2];
    }
    if (image->ReadProperty(kIpsXres, value) == kOk)
        VariantToInt(value, dialog->Resolution);
    if (!dialog->Execute())
        return kFalse;
    if (image->WriteProperty(kIpaDatatype, dialog->Datatype) != kOk ||
        image->WriteProperty(kIpsXres, dialog->Resolution) != kOk)
        return kInvalidArg;
    Chosen.push_back(image);
    return kOk;
}

int32_t TScannerItem::DeviceCommand(const TVariantIdentifier& /*Command*/, std::shared_ptr<TItem>& NewItem)
{
    NewItem.reset();
    return kInvalidArg;
}

std::string TScannerItem::LastErrorText() const
{
    return FDevice->LastError;
}

bool SendPage(IDataCallback& Callback, const std::vector<uint8_t>& Bitmap, const TVariantIdentifier& Format,
              int32_t PageIndex, size_t BandBytes)
{
    if (BandBytes == 0) // no band would ever move the page on
        return false;
    TDataCallbackHeader header;
    header.Format = Format;
    header.BufferSize = static_cast<int32_t>(Bitmap.size());
    header.PageCount = PageIndex;
    if (Callback.BandedDataCallback(kMsgDataHeader, 0, 0, 0, static_cast<int32_t>(sizeof header),
                                    reinterpret_cast<const uint8_t*>(&header)) != kOk)
        return false;
    for (size_t at = 0; at < Bitmap.size(); at += BandBytes) {
        const auto length = static_cast<int32_t>(std::min<size_t>(BandBytes, Bitmap.size() - at));
        const auto percent = static_cast<int32_t>((at + static_cast<size_t>(length)) * 100 / Bitmap.size());
        if (Callback.BandedDataCallback(kMsgData, 0, percent, static_cast<int32_t>(at), length, Bitmap.data() + at) !=
            kOk)
            return false;
    }
    return true;
}

int32_t TScannerItem::GetBandedData(IDataCallback& Callback)
{
    if (FKind != TKind::Image)
        return kInvalidArg;
    TDevice& d = *FDevice;
    d.LastError.clear();
    // The scanner is open for the transfer and closes after it.
    const TDevice::TUse use(d);
    if (!use.Ok()) {
        d.LastError = "the device cannot be opened";
        return kGeneralError;
    }
    const bool feeder = d.Tymed == kTymedMultipageCallback && d.FeederSelected();
    qm::scanner::TPageResult page = d.Scanner().ReadPage();
    for (int32_t index = 0;; ++index) {
        if (!page.Ok()) {
            d.LastError = page.StatusText;
            d.Scanner().Cancel();
            return ErrorOf(page);
        }
        // A memory bitmap and a bitmap file differ by the file header the component's reader is told about.
        std::vector<uint8_t>& bitmap = d.Bitmap;
        if (!WritePageBitmap(page.Page, d.Resolution(), d.Format == FormatBmp(), bitmap)) {
            d.LastError = "the page cannot be held as a bitmap";
            d.Scanner().Cancel();
            return kGeneralError;
        }
        d.Scanner().Recycle(std::move(page.Page.Rows));
        if (!SendPage(Callback, bitmap, d.Format, index)) {
            d.Scanner().Cancel();
            return kFalse;
        }
        // The next feeder page decides whether this one ends with a new page or with the termination.
        const bool more = feeder && (d.Pages == 0 || index + 1 < d.Pages);
        if (more)
            page = d.Scanner().ReadPage();
        if (!more || !page.Ok()) {
            const int32_t answer = Callback.BandedDataCallback(kMsgTermination, 0, 100, 0, 0, nullptr);
            d.Scanner().Cancel();
            if (more && !page.NoMoreDocuments()) {
                d.LastError = page.StatusText;
                return ErrorOf(page);
            }
            return answer == kOk ? kOk : kFalse;
        }
        if (Callback.BandedDataCallback(kMsgNewPage, 0, 100, 0, 0, nullptr) != kOk) {
            d.Scanner().Cancel();
            return kFalse;
        }
    }
}

namespace {

struct TExtraDevices
{
    std::mutex Lock;
    std::vector<const TExtraDevice*> Devices;
};

TExtraDevices& ExtraDevices()
{
    static TExtraDevices extra;
    return extra;
}

} // namespace

TExtraDevice::TExtraDevice(TDeviceInfo Info, std::function<std::shared_ptr<TItem>()> Open)
    : FInfo(std::move(Info)), FOpen(std::move(Open))
{
    TExtraDevices& extra = ExtraDevices();
    const std::lock_guard guard(extra.Lock);
    extra.Devices.push_back(this);
}

TExtraDevice::~TExtraDevice()
{
    TExtraDevices& extra = ExtraDevices();
    const std::lock_guard guard(extra.Lock);
    std::erase(extra.Devices, this);
}

std::vector<TDeviceInfo> TDeviceManager::EnumDeviceInfo() const
{
    std::vector<TDeviceInfo> devices;
    for (const qm::scanner::TScannerDeviceInfo& s : qm::scanner::ListScanners()) {
        TDeviceInfo info;
        info.DeviceID = s.Name;
        info.DeviceName = s.Vendor + " " + s.Model;
        // Still cameras of SANE are scanned like scanners: SANE cannot take a picture.
        info.DeviceType = kDeviceTypeScanner;
        info.ServerName = "local";
        info.VendorDescription = s.Vendor;
        info.PortName = s.Name;
        devices.push_back(std::move(info));
    }
    TExtraDevices& extra = ExtraDevices();
    const std::lock_guard guard(extra.Lock);
    for (const TExtraDevice* d : extra.Devices)
        devices.push_back(d->Info());
    return devices;
}

int32_t TDeviceManager::SelectDeviceDlgID(HWND Parent, std::string& DeviceID) const
{
    DeviceID.clear();
    const TComponentPtr<TWiaSelectDeviceDialog> dialog = MakeComponent<TWiaSelectDeviceDialog>(nullptr);
    dialog->Owner = Parent;
    dialog->Devices = EnumDeviceInfo();
    if (dialog->Devices.empty())
        return kNoDevice;
    if (!dialog->Execute())
        return kFalse;
    DeviceID = dialog->Devices[static_cast<size_t>(dialog->Chosen)].DeviceID;
    return kOk;
}

int32_t TDeviceManager::CreateDevice(const std::string& DeviceID, std::shared_ptr<TItem>& Root) const
{
    Root.reset();
    {
        TExtraDevices& extra = ExtraDevices();
        const std::lock_guard guard(extra.Lock);
        for (const TExtraDevice* d : extra.Devices)
            if (d->Info().DeviceID == DeviceID) {
                Root = d->Open();
                return Root ? kOk : kGeneralError;
            }
    }
    const std::vector<TDeviceInfo> devices = EnumDeviceInfo();
    const auto info =
        std::find_if(devices.begin(), devices.end(), [&](const TDeviceInfo& i) { return i.DeviceID == DeviceID; });
    if (info == devices.end())
        return kInvalidArg;
    // The device must open now, and is closed again until it is used.
    const auto device = std::make_shared<TDevice>(*info);
    if (!TDevice::TUse(*device).Ok())
        return kGeneralError;
    Root = std::make_shared<TScannerItem>(device, TScannerItem::TKind::Root);
    return kOk;
}

std::unique_ptr<TEventRegistration> TDeviceManager::RegisterEventCallbackInterface(const TVariantIdentifier& Event,
                                                                                   IEventCallback& Callback) const
{
    return std::make_unique<TEventRegistration>(Event, Callback);
}

} // namespace qm::wia
