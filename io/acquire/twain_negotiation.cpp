/*
 * Negotiates a source's settings before a transfer by exchanging capability containers with it
 * through CVTW_DS. Reading asks with MSG_GET and decodes the returned block into a value or a
 * list; writing first checks that the source answers for the capability, then packs a container
 * and sends it with MSG_SET. CVTW_SetCapabilities drives the whole sequence from the session's
 * parameters, and its order matters, since later settings depend on the pixel type and the units.
 * Along the way it settles two session fields that the acquisition uses afterwards: TransferMode
 * and Invert1Bit.
 */
#include "io/acquire/twain_negotiation.h"

#include "io/acquire/twain_log.h"
#include "io/acquire/twain_session.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

using qm::FreeBlock;
using qm::TBlockHandle;

namespace qm::twain_negotiation {

using namespace qm::twain;

namespace {

// The two leading spaces set an outcome apart from the unindented line that announced the
// operation.
void LogOutcome(const std::string& Name, bool Ok, const char* OkText = "ok")
{
    CVTW_Log("  " + Name + " : " + (Ok ? OkText : "FAILED!"));
}

// Pads to four upper-case digits, so 0x101 becomes "0101". The zero-filled buffer has room for the
// four digits and the terminator.
std::string Hex4(uint16_t Value)
{
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04X", Value);
    return text.data();
}

// The one value's 16-bit item, when the source answered with a one value.
std::optional<uint32_t> OneItem(TCVTWainSession& S, uint16_t Cap)
{
    const std::optional<TCVTWContainer> c = CVTW_GetCapability(S, Cap);
    // A source may answer a MSG_GET with an array, enumeration or range as well; those are treated
    // as no value here, even when they hold a single item.
    if (!c || c->ConType() != TWON_ONEVALUE)
        return std::nullopt;
    const std::optional<TContainer> read = c->Read();
    if (!read || read->Items.empty())
        return std::nullopt;
    // The item is handed on as a raw 32-bit word. The boolean and UINT16 readers keep its low 16
    // bits, while the FIX32 reader needs all 32.
    return read->Items[0];
}

// Sends one container with MSG_SET; true when the source took it.
bool SendContainer(TCVTWainSession& S, uint16_t Cap, const TContainer& C)
{
    // The block belongs to this function: the source gets its handle only for the length of the
    // call, and it is freed below whether the source accepted it or not.
    const TBlockHandle block = WriteContainer(C);
    if (block == 0)
        return false;
    std::array<uint8_t, kCapabilitySize> record{};
    WriteCapability({Cap, C.ConType, block}, record);
    const bool ok = S.CVTW_DS(DG_CONTROL, DAT_CAPABILITY, MSG_SET, record);
    FreeBlock(block);
    return ok;
}

// ItemType decides how Item is read: a FIX32 must already be in its packed form, as Fix32Or0 gives
// it.
TContainer OneValue(uint16_t ItemType, uint32_t Item)
{
    TContainer c;
    c.ConType = TWON_ONEVALUE;
    c.ItemType = ItemType;
    c.Items = {Item};
    return c;
}

// Every writer asks for the capability first: a source that does not know it is sent nothing.
template <typename Send>
bool Write(TCVTWainSession& S, uint16_t Cap, const std::string& Name, const char* OkText, Send SendAll)
{
    CVTW_Log(Name);
    // The && keeps SendAll from running when the source does not answer for the capability, so
    // such a capability counts as refused.
    const bool ok = CVTW_GetCapability(S, Cap).has_value() && SendAll();
    LogOutcome(Name, ok, OkText);
    return ok;
}

// CVTW_DoubleToFix32 leaves its output alone when it fails, so NaN or a value outside the FIX32
// range goes out as 0. For example, 40000.0 is sent as 0.
uint32_t Fix32Or0(double Value)
{
    uint32_t fix = 0;
    CVTW_DoubleToFix32(Value, fix);
    return fix;
}

// An enumeration of the list's items with the current value marked (-1 when it is not among them).
template <typename T, typename F>
TContainer EnumerationOf(TCVValueList<T>& List, uint16_t ItemType, F Item)
{
    TContainer c;
    c.ConType = TWON_ENUMERATION;
    c.ItemType = ItemType;
    for (int32_t i = 0; i < List.GetCount(); ++i)
        c.Items.push_back(Item(List.GetItem(i)));
    // A missing current value turns from -1 into 0xFFFFFFFF here, an index past every item.
    c.CurrentIndex = static_cast<uint32_t>(List.IndexOf(List.GetCurrentValue()));
    c.DefaultIndex = 0;
    return c;
}

// Reads a container into a cleared list. Value converts an item, Field a range's 32-bit field.
template <typename T, typename FItem, typename FField>
bool ReadList(const TCVTWContainer& C, TCVValueList<T>& List, bool EmptyEnumerationFails, FItem Value, FField Field)
{
    // Clearing comes before decoding, so a block that cannot be read leaves an empty list and not
    // the values of an earlier read.
    List.Clear();
    const std::optional<TContainer> c = C.Read();
    if (!c)
        return false;
    switch (c->ConType) {
    case TWON_ARRAY:
    case TWON_ENUMERATION:
        // The caller chooses what an enumeration without items means: the double reader fails on
        // it, the integer reader accepts an empty list. An empty array succeeds for both.
        if (c->ConType == TWON_ENUMERATION && EmptyEnumerationFails && c->Items.empty())
            return false;
        for (const uint32_t item : c->Items)
            List.Add(Value(item));
        // A current index past the items names no value: there is none to take.
        if (c->ConType == TWON_ENUMERATION && c->CurrentIndex < c->Items.size())
            List.SetCurrentValue(Value(c->Items[c->CurrentIndex]));
        return true;
    case TWON_ONEVALUE:
        List.Add(Value(c->Items.at(0)));
        List.SetCurrentValue(List.GetItem(0));
        return true;
    case TWON_RANGE:
        // A range adds no items, only its bounds, step and current value. Its fields go through
        // Field and not Value: for integers that keeps all 32 bits, where an item is cut to 16.
        List.SetRangeMin(Field(c->Min));
        List.SetRangeMax(Field(c->Max));
        List.SetRangeStep(Field(c->Step));
        List.SetCurrentValue(Field(c->Current));
        return true;
    default:
        return false;
    }
}

} // namespace
} // namespace qm::twain_negotiation

// FIX32 is a signed 16-bit whole part followed by an unsigned 16-bit fraction counted in 1/65536.
// As one 32-bit word the whole part sits in the low half. So 1.5 becomes 98304, or 0x00018000, and
// with its halves swapped 0x80000001. Likewise -0.5 becomes 0xFFFF8000 and then 0x8000FFFF: whole
// part -1 plus half. Fix is written only on success.
bool CVTW_DoubleToFix32(double Value, uint32_t& Fix)
{
    // Adding or subtracting a half before truncating rounds to the nearest step, with ties going
    // away from zero.
    const double scaled = Value >= 0 ? Value * 65536.0 + 0.5 : Value * 65536.0 - 0.5;
    // NaN fails both tests as well.
    if (!(scaled > -2147483649.0 && scaled < 2147483648.0))
        return false;
    // The cast passes through int32_t because converting a negative double straight to an unsigned
    // type is undefined.
    const auto n = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(scaled)));
    Fix = (n >> 16) | (n << 16);
    return true;
}

std::optional<qm::twain::TContainer> TCVTWContainer::Read() const
{
    return qm::twain::ReadContainer(FBlock, FConType);
}

// A one value holds its 16-bit item type first, so the characters start at the third byte. They
// end at the first zero byte, or at the end of the block when there is none. Another container
// type, or a block too short for the item type, gives an empty string.
std::string TCVTWContainer::Text() const
{
    // The lock must outlive the copy made in the return statement, because the span points into
    // the locked block.
    const qm::TLockedBlock locked(FBlock);
    const std::span<uint8_t> bytes = locked.Bytes();
    if (FConType != qm::twain::TWON_ONEVALUE || bytes.size() < 2)
        return {};
    const auto begin = bytes.begin() + 2;
    return std::string(begin, std::find(begin, bytes.end(), uint8_t{0}));
}

// TWON_DONTCARE16 lets the source pick the container type, so callers must look at ConType before
// they trust the layout. The source writes its choice and the block's handle into the same record
// that carried the question. No answer gives nullopt.
std::optional<TCVTWContainer> CVTW_GetCapability(TCVTWainSession& S, uint16_t Cap)
{
    CVTW_Log("GetCapability : $" + qm::twain_negotiation::Hex4(Cap));
    std::array<uint8_t, qm::twain::kCapabilitySize> record{};
    qm::twain::WriteCapability({Cap, qm::twain::TWON_DONTCARE16, 0}, record);
    const bool ok = S.CVTW_DS(qm::twain::DG_CONTROL, qm::twain::DAT_CAPABILITY, qm::twain::MSG_GET, record);
    qm::twain_negotiation::LogOutcome("GetCapability", ok, "Ok");
    if (!ok)
        return std::nullopt;
    const qm::twain::TCapability got = qm::twain::ReadCapability(record).value_or(qm::twain::TCapability{});
    return TCVTWContainer(got.ConType, got.hContainer);
}

// True means that the source answered, not that there is text: an answer in another container sets
// Text to empty and still succeeds. Without an answer Text keeps what it had.
bool CVTW_GetStringCapability(TCVTWainSession& S, uint16_t Cap, std::string& Text)
{
    CVTW_Log("GetStringCapability");
    const std::optional<TCVTWContainer> c = CVTW_GetCapability(S, Cap);
    if (c)
        Text = c->Text();
    qm::twain_negotiation::LogOutcome("GetStringCapability", c.has_value());
    return c.has_value();
}

bool CVTW_GetBoolCapability(TCVTWainSession& S, uint16_t Cap, bool& Value)
{
    CVTW_Log("GetBoolCapability");
    const std::optional<uint32_t> item = qm::twain_negotiation::OneItem(S, Cap);
    // TW_BOOL is 16 bits wide, so the upper half of the word is masked off and cannot turn false
    // into true. Value is left as it was when there is no item, which lets a caller preset a
    // default.
    if (item)
        Value = (*item & 0xFFFF) != 0;
    qm::twain_negotiation::LogOutcome("GetBoolCapability", item.has_value());
    return item.has_value();
}

bool CVTW_GetOneUINT16(TCVTWainSession& S, uint16_t Cap, uint16_t& Value)
{
    CVTW_Log("GetOneUINT16");
    const std::optional<uint32_t> item = qm::twain_negotiation::OneItem(S, Cap);
    if (item)
        Value = static_cast<uint16_t>(*item);
    qm::twain_negotiation::LogOutcome("GetOneUINT16", item.has_value());
    return item.has_value();
}

// Value changes only when the source gave a one value; the packed word is unpacked by
// Fix32ToDouble, so 0x80000001 reads as 1.5.
bool CVTW_GetOneFix32AsDouble(TCVTWainSession& S, uint16_t Cap, double& Value)
{
    CVTW_Log("GetOnFIX32asDouble");
    const std::optional<uint32_t> item = qm::twain_negotiation::OneItem(S, Cap);
    if (item)
        Value = qm::twain::Fix32ToDouble(*item);
    qm::twain_negotiation::LogOutcome("GetOneFIX32asDouble", item.has_value());
    return item.has_value();
}

bool CVTW_ContainerToDoubles(const TCVTWContainer& Container, uint16_t Cap, TCVDoubleList& List)
{
    // A source giving a negative resolution as its only value means none in particular: 300 stands for it.
    const bool resolution = Container.ConType() == qm::twain::TWON_ONEVALUE &&
                            (Cap == qm::twain::ICAP_XRESOLUTION || Cap == qm::twain::ICAP_YRESOLUTION);
    const auto item = [&](uint32_t Fix) {
        const double v = qm::twain::Fix32ToDouble(Fix);
        // With a single resolution of -1 the list gets 300, while 0 is kept as it is. Values in
        // enumerations, arrays and ranges pass unchanged, as do other capabilities.
        return resolution && !(v >= 0) ? 300.0 : v;
    };
    return qm::twain_negotiation::ReadList(Container, List, true, item, qm::twain::Fix32ToDouble);
}

// Items are taken as unsigned 16-bit numbers, so 0xFFFF reads as 65535 and not as -1.
bool CVTW_ContainerToIntegers(const TCVTWContainer& Container, TCVIntegerList& List)
{
    return qm::twain_negotiation::ReadList(
        Container, List, false, [](uint32_t Item) { return static_cast<int32_t>(Item & 0xFFFF); },
        [](uint32_t Field) { return static_cast<int32_t>(Field); });
}

bool CVTW_GetFix32AsDouble(TCVTWainSession& S, uint16_t Cap, TCVDoubleList& List)
{
    CVTW_Log("GetFix32asDouble");
    const std::optional<TCVTWContainer> c = CVTW_GetCapability(S, Cap);
    // The comma expression empties the list when the source gave no answer, so a failed call does
    // not leave values from an earlier read behind.
    const bool ok = c ? CVTW_ContainerToDoubles(*c, Cap, List) : (List.Clear(), false);
    qm::twain_negotiation::LogOutcome("GetFix32asDouble", ok);
    return ok;
}

bool CVTW_GetUINT16AsInteger(TCVTWainSession& S, uint16_t Cap, TCVIntegerList& List)
{
    CVTW_Log("GetUINT16asInteger");
    const std::optional<TCVTWContainer> c = CVTW_GetCapability(S, Cap);
    const bool ok = c ? CVTW_ContainerToIntegers(*c, List) : (List.Clear(), false);
    qm::twain_negotiation::LogOutcome("GetUINT16asInteger", ok);
    return ok;
}

bool CVTW_SetOnBool(TCVTWainSession& S, uint16_t Cap, bool Value)
{
    return qm::twain_negotiation::Write(S, Cap, "SetOnBoolCapability", "Ok", [&] {
        return qm::twain_negotiation::SendContainer(
            S, Cap, qm::twain_negotiation::OneValue(qm::twain::TWTY_BOOL, Value ? 1 : 0));
    });
}

bool CVTW_SetOneUINT16(TCVTWainSession& S, uint16_t Cap, uint16_t Value)
{
    return qm::twain_negotiation::Write(S, Cap, "SetOneUINT16Capability", "ok", [&] {
        return qm::twain_negotiation::SendContainer(S, Cap,
                                                    qm::twain_negotiation::OneValue(qm::twain::TWTY_UINT16, Value));
    });
}

// A value that FIX32 cannot hold is sent as 0 rather than held back, so the result tells whether
// the source took what was sent.
bool CVTW_SetOneDoubleAsFIX32(TCVTWainSession& S, uint16_t Cap, double Value)
{
    return qm::twain_negotiation::Write(S, Cap, "SetOneDoubleAsFIX32Capability", "ok", [&] {
        return qm::twain_negotiation::SendContainer(
            S, Cap, qm::twain_negotiation::OneValue(qm::twain::TWTY_FIX32, qm::twain_negotiation::Fix32Or0(Value)));
    });
}

// Sends only the parts of the list marked as changed: the items as an enumeration first, then the
// current value as a one value, so that the value is chosen from the new items. The last container
// sent decides the result. With nothing changed nothing is sent, and true just means that the
// source answers for the capability.
bool CVTW_SetIntegerAsUINT16(TCVTWainSession& S, uint16_t Cap, TCVIntegerList& List)
{
    return qm::twain_negotiation::Write(S, Cap, "SetIntegerAsUINT16Capability", "ok", [&] {
        const TCVListChanges changed = List.GetChanged();
        const auto item = [](int32_t V) { return static_cast<uint32_t>(V) & 0xFFFF; };
        bool ok = true;
        if (changed.Contains(cvlItems))
            ok = qm::twain_negotiation::SendContainer(
                S, Cap, qm::twain_negotiation::EnumerationOf(List, qm::twain::TWTY_UINT16, item));
        if (changed.Contains(cvlCurrentValue))
            ok = qm::twain_negotiation::SendContainer(
                S, Cap, qm::twain_negotiation::OneValue(qm::twain::TWTY_UINT16, item(List.GetCurrentValue())));
        return ok;
    });
}

// Works as the integer version does, with a third part: a changed range goes last, as one
// container that carries its own current value along with the bounds and step.
bool CVTW_SetDoubleAsFIX32(TCVTWainSession& S, uint16_t Cap, TCVDoubleList& List)
{
    return qm::twain_negotiation::Write(S, Cap, "SetDoubleAsFIX32Capability", "ok", [&] {
        const TCVListChanges changed = List.GetChanged();
        bool ok = true;
        if (changed.Contains(cvlItems))
            ok = qm::twain_negotiation::SendContainer(
                S, Cap,
                qm::twain_negotiation::EnumerationOf(List, qm::twain::TWTY_FIX32, qm::twain_negotiation::Fix32Or0));
        if (changed.Contains(cvlCurrentValue))
            ok = qm::twain_negotiation::SendContainer(
                S, Cap,
                qm::twain_negotiation::OneValue(qm::twain::TWTY_FIX32,
                                                qm::twain_negotiation::Fix32Or0(List.GetCurrentValue())));
        if (changed.Contains(cvlRange)) {
            qm::twain::TContainer range;
            range.ConType = qm::twain::TWON_RANGE;
            range.ItemType = qm::twain::TWTY_FIX32;
            range.Min = qm::twain_negotiation::Fix32Or0(List.GetRangeMin());
            range.Max = qm::twain_negotiation::Fix32Or0(List.GetRangeMax());
            range.Step = qm::twain_negotiation::Fix32Or0(List.GetRangeStep());
            range.Current = qm::twain_negotiation::Fix32Or0(List.GetCurrentValue());
            ok = qm::twain_negotiation::SendContainer(S, Cap, range);
        }
        return ok;
    });
}

// Frame is overwritten only when the source answers. Its sides are in whatever unit the source has
// in force, so CVTW_UnitsToInches has to come first for inches.
bool CVTW_GetAcquireFrame(TCVTWainSession& S, TCVDRect& Frame)
{
    CVTW_Log("GetAcquireFrame");
    std::array<uint8_t, qm::twain::kImageLayoutSize> layout{};
    const bool ok = S.CVTW_DS(qm::twain::DG_IMAGE, qm::twain::DAT_IMAGELAYOUT, qm::twain::MSG_GET, layout);
    if (ok) {
        const qm::twain::TFrame f = qm::twain::ReadImageLayout(layout).value_or(qm::twain::TImageLayout{}).Frame;
        Frame = {f.Left, f.Top, f.Right, f.Bottom};
    }
    qm::twain_negotiation::LogOutcome("GetAcquireFrame", ok);
    return ok;
}

// The sides are read in the source's current unit. The caller gets no result, and the closing log
// line appears whether or not the source took the frame.
void CVTW_SetAcquireFrame(TCVTWainSession& S, double Left, double Top, double Right, double Bottom)
{
    CVTW_Log("SetAcquireFrame");
    std::array<uint8_t, qm::twain::kImageLayoutSize> layout{};
    qm::twain::TImageLayout l;
    l.Frame = {Left, Top, Right, Bottom};
    qm::twain::WriteImageLayout(l, layout);
    S.CVTW_DS(qm::twain::DG_IMAGE, qm::twain::DAT_IMAGELAYOUT, qm::twain::MSG_SET, layout);
    CVTW_Log("  SetAcquireFrame : end");
}

// Sends only when the unit could be read and is not inches already. Setting the list's current
// value marks it as changed, which is what makes CVTW_SetIntegerAsUINT16 send it.
void CVTW_UnitsToInches(TCVTWainSession& S)
{
    TCVIntegerList units;
    if (CVTW_GetUINT16AsInteger(S, qm::twain::ICAP_UNITS, units) && units.GetCurrentValue() != qm::twain::TWUN_INCHES) {
        units.SetCurrentValue(qm::twain::TWUN_INCHES);
        CVTW_SetIntegerAsUINT16(S, qm::twain::ICAP_UNITS, units);
    }
}

namespace qm::twain_negotiation {
namespace {

void Step(const std::string& Name)
{
    CVTW_Log("  CVTW_SetCapabilities : " + Name);
}

// An unchanged list is not sent at all, which leaves the source's own setting in force.
bool AnyChange(const TCVList& List)
{
    return !List.GetChanged().IsEmpty();
}

// The result is dropped on purpose of the sequence: a refused setting here does not stop the
// negotiation.
void SendDoublesWhenChanged(TCVTWainSession& S, uint16_t Cap, const char* Name, TCVDoubleList& List)
{
    if (!AnyChange(List))
        return;
    Step(Name);
    CVTW_SetDoubleAsFIX32(S, Cap, List);
}

void SendIntegersWhenChanged(TCVTWainSession& S, uint16_t Cap, const char* Name, TCVIntegerList& List)
{
    if (!AnyChange(List))
        return;
    Step(Name);
    CVTW_SetIntegerAsUINT16(S, Cap, List);
}

// False sends nothing, so it means "leave the source's setting" and not "switch it off".
void SendTrueWhenSet(TCVTWainSession& S, uint16_t Cap, const char* Name, bool Wanted)
{
    if (!Wanted)
        return;
    Step(Name);
    CVTW_SetOnBool(S, Cap, true);
}

void SendLevelWhenSet(TCVTWainSession& S, uint16_t Cap, const char* Name, double Level)
{
    // -1 marks a level that was not set; other levels, 0 included, are sent.
    if (Level == -1)
        return;
    Step(Name);
    CVTW_SetOneDoubleAsFIX32(S, Cap, Level);
}

// Buffered transfer needs the source to take memory transfer and the pixel type asked for; else native.
void SettleTransferMode(TCVTWainSession& S, bool PixelTypeAccepted)
{
    // Native (0) and file (2) transfer pass through untouched; only buffered (1) has to be earned.
    if (S.TransferMode != 1)
        return;
    if (!PixelTypeAccepted) {
        S.TransferMode = 0;
        return;
    }
    TCVIntegerList mech;
    // The result needs no check: a failed read leaves the list empty, so memory transfer is not
    // found in it and the mode falls back to native.
    CVTW_GetUINT16AsInteger(S, ICAP_XFERMECH, mech);
    if (mech.IndexOf(TWSX_MEMORY) < 0) {
        S.TransferMode = 0;
        return;
    }
    Step("TWSX_MEMORY - ICAP_XFERMECH");
    // Acceptance alone is not enough: the mechanism is read back, and buffered transfer stays only
    // if the source now reports memory as its current value.
    if (!CVTW_SetOneUINT16(S, ICAP_XFERMECH, TWSX_MEMORY) || !CVTW_GetUINT16AsInteger(S, ICAP_XFERMECH, mech) ||
        mech.GetCurrentValue() != TWSX_MEMORY)
        S.TransferMode = 0;
}

// False when the source refused the pixel type asked for: a page in whatever mode the device was left in is not
// the page asked for.
bool Negotiate(TCVTWainSession& S, TCVTWSourceCaps& C)
{
    Step("ICAP_PIXELTYPE");
    // Pixel types numbered above RGB are lowered to RGB before the list is sent.
    if (C.PixelType.GetCurrentValue() > TWPT_RGB)
        C.PixelType.SetCurrentValue(TWPT_RGB);
    // Noted before sending, because a refusal is fatal only when the caller chose a pixel type.
    // Otherwise it merely rules out buffered transfer further down.
    const bool pixelTypeAsked = C.PixelType.GetChanged().Contains(cvlCurrentValue);
    bool pixelTypeAccepted = CVTW_SetIntegerAsUINT16(S, ICAP_PIXELTYPE, C.PixelType);
    if (pixelTypeAsked && !pixelTypeAccepted)
        return false;
    // Bit depth follows the pixel type because a source offers its depths for the pixel type
    // currently in force.
    SendIntegersWhenChanged(S, ICAP_BITDEPTH, "ICAP_BITDEPTH", C.BitDepth);
    // Inches must be in force before the resolutions and the frame are sent, since the source
    // reads those numbers in its current unit.
    Step("ICAP_UNITS");
    CVTW_UnitsToInches(S);
    SendTrueWhenSet(S, ICAP_AUTOBRIGHT, "ICAP_AUTOBRIGHT", C.AutoBright);
    SendDoublesWhenChanged(S, ICAP_BRIGHTNESS, "ICAP_BRIGHTNESS", C.Brightness);
    SendTrueWhenSet(S, ICAP_UNDEFINEDIMAGESIZE, "ICAP_UNDEFINEDIMAGESIZE", C.UndefinedImageSize);
    SendDoublesWhenChanged(S, ICAP_CONTRAST, "ICAP_CONTRAST", C.Contrast);
    if (C.Filter != cvtwUndefined) {
        Step("ICAP_FILTER");
        // The stored filter is one higher than the number the source expects: a stored 3 goes out
        // as 2.
        CVTW_SetOneUINT16(S, ICAP_FILTER, static_cast<uint16_t>(C.Filter - 1));
    }
    SendDoublesWhenChanged(S, ICAP_THRESHOLD, "ICAP_THRESHOLD", C.Threshold);
    SendDoublesWhenChanged(S, ICAP_ROTATION, "ICAP_ROTATION", C.Rotation);

    Step("ICAP_PIXELFLAVOR");
    CVTW_SetOneUINT16(S, ICAP_PIXELFLAVOR, TWPF_CHOCOLATE);
    TCVIntegerList flavor;
    // The flavor is read back because the source may keep its own. If vanilla is still current,
    // Invert1Bit tells CVTW_Acquire to negate a 1-bit target bitmap after the transfer. A flavor
    // that cannot be read counts as not inverted.
    S.Invert1Bit = CVTW_GetUINT16AsInteger(S, ICAP_PIXELFLAVOR, flavor) && flavor.GetCurrentValue() == TWPF_VANILLA;
    Step("ICAP_COMPRESSION");
    CVTW_SetOneUINT16(S, ICAP_COMPRESSION, TWCP_NONE);

    SendDoublesWhenChanged(S, ICAP_XRESOLUTION, "ICAP_XRESOLUTION", C.XResolution);
    SendDoublesWhenChanged(S, ICAP_YRESOLUTION, "ICAP_YRESOLUTION", C.YResolution);
    SendDoublesWhenChanged(S, ICAP_XSCALING, "ICAP_XSCALING", C.XScaling);
    SendDoublesWhenChanged(S, ICAP_YSCALING, "ICAP_YSCALING", C.YScaling);

    TCVIntegerList planar;
    // Only an accepted RGB type is asked to change from planar to chunky. A refusal clears
    // pixelTypeAccepted, which makes the next step give up buffered transfer for native.
    if (CVTW_GetUINT16AsInteger(S, ICAP_PLANARCHUNKY, planar) && planar.GetCurrentValue() != 0 && pixelTypeAccepted &&
        C.PixelType.GetCurrentValue() == TWPT_RGB) {
        Step("TWPC_CHUNKY - ICAP_PLANARCHUNKY");
        pixelTypeAccepted = CVTW_SetOneUINT16(S, ICAP_PLANARCHUNKY, 0);
    }
    SettleTransferMode(S, pixelTypeAccepted);

    // Unlike the flags sent only when true, the feeder, the indicators and duplex are sent either
    // way, so false really switches them off. Automatic feeding comes after the feeder because it
    // depends on the feeder being enabled.
    Step("CAP_FEEDERENABLED");
    CVTW_SetOnBool(S, CAP_FEEDERENABLED, C.FeederEnabled);
    SendTrueWhenSet(S, CAP_AUTOFEED, "CAP_AUTOFEED", C.AutoFeed);
    SendTrueWhenSet(S, ICAP_AUTOMATICDESKEW, "ICAP_AUTOMATICDESKEW", C.AutoDeskew);
    SendTrueWhenSet(S, ICAP_AUTOMATICBORDERDETECTION, "ICAP_AUTOMATICBORDERDETECTION", C.AutoBorderDetection);
    SendTrueWhenSet(S, ICAP_AUTOMATICROTATE, "ICAP_AUTOMATICROTATE", C.AutoRotate);
    SendLevelWhenSet(S, ICAP_HIGHLIGHT, "ICAP_HIGHLIGHT", C.Highlight);
    SendLevelWhenSet(S, ICAP_SHADOW, "ICAP_SHADOW", C.Shadow);
    SendIntegersWhenChanged(S, ICAP_SUPPORTEDSIZES, "ICAP_SUPPORTEDSIZES", C.StandardSize);
    SendIntegersWhenChanged(S, ICAP_ORIENTATION, "ICAP_ORIENTATION", C.Orientation);
    Step("CAP_INDICATORS");
    CVTW_SetOnBool(S, CAP_INDICATORS, C.Indicators);
    Step("CAP_DUPLEXENABLED");
    CVTW_SetOnBool(S, CAP_DUPLEXENABLED, C.DuplexEnabled);
    // The frame goes last, in the inches settled above and after the size and orientation, which
    // can change the frame themselves.
    if (C.AcquireFrameEnabled) {
        Step("SETACQUIREFRAME");
        const TCVDRect& f = C.AcquireFrame;
        CVTW_SetAcquireFrame(S, f.Left, f.Top, f.Right, f.Bottom);
    }
    return true;
}

} // namespace
} // namespace qm::twain_negotiation

bool CVTW_SetCapabilities(TCVTWainSession& S)
{
    CVTW_Log("CVTW_SetCapabilities");
    // File transfer is set here as well as in CVTW_Acquire, so a session that skips negotiation
    // ends up in mode 2 whichever way it was opened. A session without parameters negotiates
    // nothing, keeps its mode and succeeds.
    if (S.Params != nullptr && S.Params->SkipNegotiation)
        S.TransferMode = 2;
    else if (S.Params != nullptr && !qm::twain_negotiation::Negotiate(S, S.Params->SourceCaps)) {
        CVTW_Log("  CVTW_SetCapabilities : FAILED!");
        return false;
    }
    CVTW_Log("  CVTW_SetCapabilities : end");
    return true;
}
