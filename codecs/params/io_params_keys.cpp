// Key access to the I/O parameters: every field by its upper-case name, with text values.
#include "codecs/params/io_params_table.h"

#include "core/base/component_hooks.h"
#include "core/base/text_utils.h"
#include "platform/base/datetime.h"
#include "platform/base/strings.h"

#include <algorithm>

using qm::TParamField;

namespace {

constexpr std::string_view kInvalidProperty = "INVALID PROPERTY";
constexpr std::string_view kColorMapItem = "COLORMAPITEM";
constexpr std::string_view kFileTypeStr = "FILETYPESTR";

// Control characters go, then the key is made 8-bit text in upper case.
std::string NormalKey(std::string_view Key)
{
    return UpperCase(Utf8ToWin1252(CVRemoveCtrlCharsS(Key)));
}

const TParamField* FindKey(std::string_view Key)
{
    for (const TParamField& f : qm::IOParamsFields())
        if (f.HasKey() && SameText(f.Name, Key))
            return &f;
    return nullptr;
}

// The palette entry a "COLORMAPITEM<n>" key names, or nil for another key or an entry outside the palette.
TRGB* PaletteEntry(TIOParamsVals& P, std::string_view Key, bool& IsPaletteKey)
{
    IsPaletteKey = Key.substr(0, kColorMapItem.size()) == kColorMapItem;
    if (!IsPaletteKey)
        return nullptr;
    const int32_t index = StrToIntDef(Key.substr(kColorMapItem.size()), 0);
    if (index < 0 || index >= P.GetColorMapCount())
        return nullptr;
    return &P.ColorMap[static_cast<size_t>(index)];
}

// A colour text with three numbers; fewer leave the entry as it was.
bool HasThreeNumbers(std::string_view Value)
{
    size_t start = 0;
    for (int32_t i = 0; i < 3; ++i) {
        if (start > Value.size())
            return false;
        const size_t end = std::min(Value.find(',', start), Value.size());
        int32_t number = 0;
        if (!TryStrToInt(Trim(Value.substr(start, end - start)), number))
            return false;
        start = end + 1;
    }
    return true;
}

std::string FieldText(const TParamField& F, TIOParamsVals& P)
{
    switch (F.Kind) {
    case qm::pkInt32:
        return IntToStr(F.Value<int32_t>(P));
    case qm::pkOrdinal:
        return IntToStr(F.Value<uint8_t>(P));
    case qm::pkBool:
        return CVBool2StrS(F.Value<bool>(P));
    case qm::pkRGB:
        return CVRGB2StrS(F.Value<TRGB>(P));
    case qm::pkDouble:
        return CVFloatToStrS(F.Value<double>(P));
    case qm::pkDate:
        return DateToStr(F.Value<double>(P));
    case qm::pkText8:
        return Win1252ToUtf8(F.Value<std::string>(P));
    case qm::pkSharedText8:
        return Win1252ToUtf8(F.Value<qm::TSharedText>(P).Get());
    case qm::pkFileName:
        return F.Value<std::string>(P);
    case qm::pkUtf8:
        return F.Value<qm::TSharedText>(P);
    case qm::pkWideText:
        return Utf16ToUtf8(F.Value<std::u16string>(P));
    case qm::pkColorMap:
        return IntToStr(P.GetColorMapCount());
    default:
        return std::string(kInvalidProperty); // stream-only kinds have no key
    }
}

// Through the field's setter where it has one, else straight into the field.
template <typename T>
void Store(const TParamField& F, TIOParamsVals& P, T Value, void (*Set)(TIOParamsVals&, T))
{
    if (Set != nullptr)
        Set(P, Value);
    else
        F.Value<T>(P) = Value;
}

void SetField(const TParamField& F, TIOParamsVals& P, std::string_view Value)
{
    switch (F.Kind) {
    case qm::pkInt32:
        Store(F, P, StrToIntDef(Value, F.Fallback), F.SetInt);
        break;
    case qm::pkOrdinal: {
        // The low byte of the number; one past the enumeration's values is refused and leaves the field.
        const auto v = static_cast<uint8_t>(StrToIntDef(Value, F.Fallback));
        if (v < F.Ordinals)
            F.Value<uint8_t>(P) = v;
        break;
    }
    case qm::pkBool:
        Store(F, P, CVStr2BoolS(Value), F.SetBool);
        break;
    case qm::pkRGB:
        F.Value<TRGB>(P) = CVStr2RGBS(Value, F.Value<TRGB>(P));
        break;
    case qm::pkDouble:
        Store(F, P, CVStrToFloatDefS(Value, 0), F.SetDouble);
        break;
    case qm::pkDate: {
        TDateTime date = 0;
        if (TryStrToDate(Value, date))
            F.Value<double>(P) = date;
        break;
    }
    case qm::pkText8:
        F.Value<std::string>(P) = Utf8ToWin1252(Value);
        break;
    case qm::pkSharedText8:
        F.Value<qm::TSharedText>(P) = Utf8ToWin1252(Value);
        break;
    case qm::pkUtf8:
        F.Value<qm::TSharedText>(P) = std::string(Value);
        break;
    case qm::pkWideText:
        F.Value<std::u16string>(P) = Utf8ToUtf16(Value);
        break;
    default:
        break; // read-only or stream-only kinds
    }
}

} // namespace

std::string TIOParamsVals::GetProperty(std::string_view Key)
{
    const std::string key = NormalKey(Key);
    if (key == kFileTypeStr) {
        // The format registry lives in the I/O component, above the parameters.
        const TCVFileTypeStrFunc text = qm::ComponentHooks().FileTypeStr;
        return text != nullptr ? text(*this) : std::string();
    }
    bool isPaletteKey = false;
    if (const TRGB* entry = PaletteEntry(*this, key, isPaletteKey))
        return CVRGB2StrS(*entry);
    if (isPaletteKey)
        return std::string(kInvalidProperty);
    const TParamField* field = FindKey(key);
    return field != nullptr ? FieldText(*field, *this) : std::string(kInvalidProperty);
}

void TIOParamsVals::SetProperty(std::string_view Key, std::string_view Value)
{
    const std::string key = NormalKey(Key);
    const std::string value = CVRemoveCtrlCharsS(Value);
    bool isPaletteKey = false;
    if (TRGB* entry = PaletteEntry(*this, key, isPaletteKey)) {
        if (HasThreeNumbers(value))
            *entry = CVStr2RGBS(value, *entry);
        return;
    }
    const TParamField* field = isPaletteKey ? nullptr : FindKey(key);
    if (field != nullptr && field->Access == qm::kaReadWrite)
        SetField(*field, *this, value);
}
