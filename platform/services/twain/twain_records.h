// The records of the acquisition protocol, read from and written to the bytes the caller hands over field by
// field (never as structures in memory): identities, status, user interface, events, pending transfers,
// capabilities and their containers, image information and layout, and the transfer records. A read from bytes
// shorter than the record fails; a write into bytes shorter than the record writes nothing and fails.
#pragma once

#include "platform/base/movable_blocks.h"
#include "platform/services/twain/twain_protocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm::twain {

// TW_FIX32 (signed whole part in the low half, fraction in the high half) and doubles. Rounds to the nearest
// 1/65536, half away from zero; a value outside the 16-bit whole part is clamped, and no number is 0.
uint32_t Fix32FromDouble(double Value);
double Fix32ToDouble(uint32_t Fix);

struct TIdentity
{
    uint32_t Id = 0;
    uint16_t MajorNum = 0;
    uint16_t MinorNum = 0;
    uint16_t Language = 0;
    uint16_t Country = 0;
    std::string Info;
    uint16_t ProtocolMajor = 0;
    uint16_t ProtocolMinor = 0;
    uint32_t SupportedGroups = 0;
    std::string Manufacturer;
    std::string ProductFamily;
    std::string ProductName;
};
std::optional<TIdentity> ReadIdentity(std::span<const uint8_t> Bytes);
// The identity's product name; empty when the record cannot be read.
std::string ReadProductName(std::span<const uint8_t> Bytes);
// Strings are cut to 33 characters and zero-filled to their 34 bytes.
bool WriteIdentity(const TIdentity& Identity, std::span<uint8_t> Bytes);

struct TUserInterface
{
    uint16_t ShowUI = 0;
    uint16_t ModalUI = 0;
    uint32_t hParent = 0;
};
std::optional<TUserInterface> ReadUserInterface(std::span<const uint8_t> Bytes);
bool WriteUserInterface(const TUserInterface& Record, std::span<uint8_t> Bytes);

struct TPendingXfers
{
    uint16_t Count = 0;
    uint32_t Reserved = 0;
};
bool WritePendingXfers(const TPendingXfers& Record, std::span<uint8_t> Bytes);
std::optional<TPendingXfers> ReadPendingXfers(std::span<const uint8_t> Bytes);

bool WriteStatus(uint16_t ConditionCode, std::span<uint8_t> Bytes);
std::optional<uint16_t> ReadStatus(std::span<const uint8_t> Bytes);

// TW_EVENT: pEvent is the handle of a movable block holding the window message (a 32-bit field cannot hold an
// address in this process).
struct TEvent
{
    TBlockHandle pEvent = 0;
    uint16_t TWMessage = 0;
};
std::optional<TEvent> ReadEvent(std::span<const uint8_t> Bytes);
bool WriteEvent(const TEvent& Record, std::span<uint8_t> Bytes);

struct TWindowMessage
{
    uint32_t hwnd = 0;
    uint32_t message = 0;
    uint32_t wParam = 0;
    int32_t lParam = 0;
    uint32_t time = 0;
    int32_t x = 0;
    int32_t y = 0;
};
std::optional<TWindowMessage> ReadWindowMessage(std::span<const uint8_t> Bytes);
bool WriteWindowMessage(const TWindowMessage& Record, std::span<uint8_t> Bytes);

struct TCapability
{
    uint16_t Cap = 0;
    uint16_t ConType = 0;
    TBlockHandle hContainer = 0;
};
std::optional<TCapability> ReadCapability(std::span<const uint8_t> Bytes);
bool WriteCapability(const TCapability& Record, std::span<uint8_t> Bytes);

// A container's contents. Items are kept as their stored bits zero-extended to 32 (items of 1, 2 or 4 bytes);
// a range keeps Min, Max, Step, Default and Current, an enumeration CurrentIndex and DefaultIndex, a one value
// its Item as Items[0].
struct TContainer
{
    uint16_t ConType = TWON_ONEVALUE;
    uint16_t ItemType = TWTY_UINT16;
    std::vector<uint32_t> Items;
    uint32_t CurrentIndex = 0;
    uint32_t DefaultIndex = 0;
    uint32_t Min = 0;
    uint32_t Max = 0;
    uint32_t Step = 0;
    uint32_t Default = 0;
    uint32_t Current = 0;
};
// The block's size a container takes: its fixed part and its items.
size_t ContainerSize(const TContainer& Container);
// Reads the container held in a movable block; empty when the block is not live, shorter than the container
// its type and counts describe, of an unknown container type, or holding items of more than 4 bytes.
std::optional<TContainer> ReadContainer(TBlockHandle Block, uint16_t ConType);
// A new zero-filled block of exactly the container's size holding it; 0 when the memory cannot be had.
TBlockHandle WriteContainer(const TContainer& Container);

struct TFrame
{
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

struct TImageLayout
{
    TFrame Frame;
    uint32_t DocumentNumber = 0;
    uint32_t PageNumber = 0;
    uint32_t FrameNumber = 0;
};
std::optional<TImageLayout> ReadImageLayout(std::span<const uint8_t> Bytes);
bool WriteImageLayout(const TImageLayout& Record, std::span<uint8_t> Bytes);

struct TImageInfo
{
    double XResolution = 0;
    double YResolution = 0;
    int32_t ImageWidth = 0;
    int32_t ImageLength = 0;
    int16_t SamplesPerPixel = 0;
    std::array<int16_t, 8> BitsPerSample{};
    int16_t BitsPerPixel = 0;
    uint16_t Planar = 0;
    int16_t PixelType = 0;
    uint16_t Compression = 0;
};
std::optional<TImageInfo> ReadImageInfo(std::span<const uint8_t> Bytes);
bool WriteImageInfo(const TImageInfo& Record, std::span<uint8_t> Bytes);

struct TSetupMemXfer
{
    uint32_t MinBufSize = 0;
    uint32_t MaxBufSize = 0;
    uint32_t Preferred = 0;
};
std::optional<TSetupMemXfer> ReadSetupMemXfer(std::span<const uint8_t> Bytes);
bool WriteSetupMemXfer(const TSetupMemXfer& Record, std::span<uint8_t> Bytes);

// A strip of a buffered transfer. TheMem is a movable block's handle (Flags holding TWMF_HANDLE).
struct TImageMemXfer
{
    uint16_t Compression = 0;
    uint32_t BytesPerRow = 0;
    uint32_t Columns = 0;
    uint32_t Rows = 0;
    uint32_t XOffset = 0;
    uint32_t YOffset = 0;
    uint32_t BytesWritten = 0;
    uint32_t Flags = 0;
    uint32_t Length = 0;
    uint32_t TheMem = 0;
};
std::optional<TImageMemXfer> ReadImageMemXfer(std::span<const uint8_t> Bytes);
bool WriteImageMemXfer(const TImageMemXfer& Record, std::span<uint8_t> Bytes);

struct TSetupFileXfer
{
    std::string FileName; // at most 255 characters
    uint16_t Format = 0;
    int16_t VRefNum = 0;
};
std::optional<TSetupFileXfer> ReadSetupFileXfer(std::span<const uint8_t> Bytes);
bool WriteSetupFileXfer(const TSetupFileXfer& Record, std::span<uint8_t> Bytes);

// A 32-bit value in the first four bytes: the handle of a native transfer's bitmap, or a window handle.
std::optional<uint32_t> ReadHandle(std::span<const uint8_t> Bytes);
bool WriteHandle(uint32_t Handle, std::span<uint8_t> Bytes);

} // namespace qm::twain
