// Moving capability values between the open source and the parameters' capability record: one capability read
// from or written in one of the protocol's containers (array, enumeration, one value, range), the acquisition
// frame, and the settings the parameters ask for sent to the source in a fixed order before it is enabled. Every
// call goes through the session and writes its lines to the TWAIN log.
#pragma once

#include "io/acquire/twain_params.h"
#include "platform/base/movable_blocks.h"
#include "platform/services/twain/twain_records.h"

#include <cstdint>
#include <optional>
#include <string>

class TCVTWainSession;

// A double as TW_FIX32 (the whole part in the low half, the fraction in the high half), rounded half away from
// zero to 1/65536. A value whose whole part does not fit 16 bits leaves Fix as it was and answers false.
bool CVTW_DoubleToFix32(double Value, uint32_t& Fix);

// A container the source answered with, held in its movable block until this goes.
class TCVTWContainer
{
public:
    TCVTWContainer(uint16_t ConType, qm::TBlockHandle Block) : FConType(ConType), FBlock(Block) {}
    ~TCVTWContainer() { qm::FreeBlock(FBlock); }
    TCVTWContainer(TCVTWContainer&& Other) noexcept : FConType(Other.FConType), FBlock(Other.FBlock)
    {
        Other.FBlock = 0;
    }
    TCVTWContainer(const TCVTWContainer&) = delete;
    TCVTWContainer& operator=(const TCVTWContainer&) = delete;
    TCVTWContainer& operator=(TCVTWContainer&&) = delete;

    uint16_t ConType() const { return FConType; }
    // Its items and fields; empty when the block is too short for what it declares, of an unknown container
    // type or of items wider than four bytes.
    std::optional<qm::twain::TContainer> Read() const;
    // A one value holding a string: the characters up to the first zero or the block's end.
    std::string Text() const;

private:
    uint16_t FConType;
    qm::TBlockHandle FBlock;
};

// Reading one capability. CVTW_GetCapability asks for any container; the others take one kind and answer false
// for another, for a container they cannot read and when the source refuses.
std::optional<TCVTWContainer> CVTW_GetCapability(TCVTWainSession& S, uint16_t Cap);
bool CVTW_GetStringCapability(TCVTWainSession& S, uint16_t Cap, std::string& Text);
bool CVTW_GetBoolCapability(TCVTWainSession& S, uint16_t Cap, bool& Value);
bool CVTW_GetOneUINT16(TCVTWainSession& S, uint16_t Cap, uint16_t& Value);
bool CVTW_GetOneFix32AsDouble(TCVTWainSession& S, uint16_t Cap, double& Value);
// Into a cleared list: an array's items, an enumeration's items and current value, a one value as the single
// item and current value, a range's bounds, step and current value.
bool CVTW_GetFix32AsDouble(TCVTWainSession& S, uint16_t Cap, TCVDoubleList& List);
bool CVTW_GetUINT16AsInteger(TCVTWainSession& S, uint16_t Cap, TCVIntegerList& List);
// The list readers' work on a container already had (Cap matters for resolutions only).
bool CVTW_ContainerToDoubles(const TCVTWContainer& Container, uint16_t Cap, TCVDoubleList& List);
bool CVTW_ContainerToIntegers(const TCVTWContainer& Container, TCVIntegerList& List);

// Writing one capability. Each asks for the capability first and sends nothing when the source does not know it;
// true when the (last) set was taken. The list writers send only what the list's change flags mark, and answer
// true when nothing is marked.
bool CVTW_SetOnBool(TCVTWainSession& S, uint16_t Cap, bool Value);
bool CVTW_SetOneUINT16(TCVTWainSession& S, uint16_t Cap, uint16_t Value);
bool CVTW_SetOneDoubleAsFIX32(TCVTWainSession& S, uint16_t Cap, double Value);
bool CVTW_SetIntegerAsUINT16(TCVTWainSession& S, uint16_t Cap, TCVIntegerList& List);
bool CVTW_SetDoubleAsFIX32(TCVTWainSession& S, uint16_t Cap, TCVDoubleList& List);

// The acquisition frame in inches. The getter leaves Frame as it was when the source refuses.
bool CVTW_GetAcquireFrame(TCVTWainSession& S, TCVDRect& Frame);
void CVTW_SetAcquireFrame(TCVTWainSession& S, double Left, double Top, double Right, double Bottom);

// The source's lengths in inches, so that resolutions, sizes and the frame mean what the record holds.
void CVTW_UnitsToInches(TCVTWainSession& S);

// Sends the parameters' requested values to the open source, which is not enabled yet, and settles the session's
// transfer mode (buffered memory falls back to native when the source cannot do it) and whether 1-bit pages come
// inverted. A refused setting leaves the source's own value, except the pixel type asked for: refused, nothing
// else is sent and the result is false, so that no page comes in a mode that was not asked for.
bool CVTW_SetCapabilities(TCVTWainSession& S);
