// One open data source over a scanner of the scanner core, in the acquisition protocol's states 4 (open) to 7
// (transferring): its capabilities mapped to the scanner's options, the image layout from the scan area, the
// image information, and native, buffered-memory and file transfers of the pages it scans.
#pragma once

#include "platform/devices/scanner/scanner.h"
#include "platform/services/twain/twain_records.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qm::twain {

// The message the source posts to the window given at enable, for MSG_PROCESSEVENT to recognise: wParam the
// source's Id, lParam MSG_XFERREADY or MSG_CLOSEDSREQ. In the range of messages an application defines.
inline constexpr uint32_t kSourceEventMessage = 0xA5E0;

// The source's test mode, for exercising the application's side of the protocol against answers no scanner
// gives: while one is set (SetSourceTestMode), every source follows it.
struct TSourceTestMode
{
    // Capabilities answered to MSG_GET with exactly this container kind and block, whatever they hold.
    std::map<uint16_t, std::pair<uint16_t, std::vector<uint8_t>>> Answers;
    // Capabilities the scanner has no option for answer a one value of 0 and take any value set.
    bool KnowsEveryCapability = false;
    // The file format DAT_SETUPFILEXFER reports (the source still writes bitmap files only).
    std::optional<uint16_t> FileFormat;
    // Rewrites the image information after the source filled it.
    std::function<void(TImageInfo&)> RewriteImageInfo;
    // Rewrites each strip record of a buffered transfer after the source filled it, before the caller sees it.
    std::function<void(TImageMemXfer&)> RewriteStrip;
    // This many transfer requests from now on fail with TWRC_FAILURE.
    int32_t FailingTransfers = 0;
    // Capabilities whose every set is refused as a value the device has no setting for.
    std::set<uint16_t> Refused;
    // Every capability set, with the container as it arrived (only those that could be read).
    std::vector<std::pair<uint16_t, TContainer>> Sets;
};

// nullptr ends the test mode. The mode is the caller's and must outlive its use.
void SetSourceTestMode(TSourceTestMode* Mode);

class TScannerSource
{
public:
    TScannerSource(TIdentity Identity, std::unique_ptr<qm::scanner::TScanner> Scanner);
    ~TScannerSource();
    TScannerSource(const TScannerSource&) = delete;
    TScannerSource& operator=(const TScannerSource&) = delete;

    const TIdentity& Identity() const { return FIdentity; }
    int32_t State() const { return FState; }
    uint16_t Condition() const { return FCondition; }

    // Answers a triplet addressed to this source; the condition code of the answer is kept for DAT_STATUS. A
    // triplet answered in other states fails with TWCC_SEQERROR, an unknown one with TWCC_BADPROTOCOL.
    uint16_t Entry(uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data);

private:
    struct TTriplet;
    static const TTriplet* FindTriplet(uint32_t DG, uint16_t DAT, uint16_t MSG);

    uint16_t Fail(uint16_t Condition)
    {
        FCondition = Condition;
        return TWRC_FAILURE;
    }

    // Triplet handlers.
    uint16_t GetCapability(std::span<uint8_t> Data);
    uint16_t GetCurrentCapability(std::span<uint8_t> Data);
    uint16_t SetCapability(std::span<uint8_t> Data);
    uint16_t EnableDS(std::span<uint8_t> Data);
    uint16_t DisableDS(std::span<uint8_t> Data);
    uint16_t ProcessEvent(std::span<uint8_t> Data);
    uint16_t EndXfer(std::span<uint8_t> Data);
    uint16_t ResetXfers(std::span<uint8_t> Data);
    uint16_t GetSetupMemXfer(std::span<uint8_t> Data);
    uint16_t GetSetupFileXfer(std::span<uint8_t> Data);
    uint16_t SetSetupFileXfer(std::span<uint8_t> Data);
    uint16_t GetImageInfo(std::span<uint8_t> Data);
    uint16_t GetImageLayout(std::span<uint8_t> Data);
    uint16_t SetImageLayout(std::span<uint8_t> Data);
    uint16_t NativeXfer(std::span<uint8_t> Data);
    uint16_t MemXfer(std::span<uint8_t> Data);
    uint16_t FileXfer(std::span<uint8_t> Data);

    // Capabilities.
    uint16_t AnswerCapability(std::span<uint8_t> Data, bool CurrentOnly);
    bool KnowsCapability(uint16_t Cap) const;
    std::optional<TContainer> CapabilityContainer(uint16_t Cap, bool CurrentOnly) const;
    uint16_t SetCapabilityValue(uint16_t Cap, uint16_t ItemType, uint32_t Value);
    std::optional<TContainer> ResolutionContainer(bool CurrentOnly) const;
    std::optional<TContainer> PixelTypeContainer(bool CurrentOnly) const;
    std::optional<TContainer> BitDepthContainer(bool CurrentOnly) const;
    uint16_t SetPixelType(uint32_t Type);
    uint16_t SetBitDepth(uint32_t Depth);
    uint16_t SetFeeder(bool Enabled);
    std::optional<uint16_t> CurrentPixelType() const;
    // The grey mode that black and white is scanned in, on a device with no line-art mode whose depth option
    // offers one bit; nothing otherwise.
    std::optional<std::string> GreyModeAtOneBit() const;
    std::optional<std::string> FeederSource() const;
    bool FeederEnabled() const;
    double Resolution() const;

    // Pages.
    // The page under way, read when there is none; false with the condition set when it cannot be read, and
    // NoMoreDocuments (when given) telling whether that is because the feeder is empty.
    bool EnsurePage(bool* NoMoreDocuments = nullptr);
    void EndScan();
    // True, with the condition set, when the test mode fails this transfer request.
    bool FailTransferForTest();
    uint32_t RowBytesAhead() const;

    TIdentity FIdentity;
    std::unique_ptr<qm::scanner::TScanner> FScanner;
    int32_t FState = 4;
    uint16_t FCondition = TWCC_SUCCESS;
    double FDefaultResolution = 0;
    uint16_t FXferMech = TWSX_NATIVE;
    uint16_t FPixelFlavor = TWPF_CHOCOLATE;
    bool FIndicators = true;
    bool FUndefinedImageSize = false; // a page whose length the scanner learns at its end is reported so
    bool FLengthAtEnd = false;        // the page under way is one of those
    TSetupFileXfer FFile;
    std::optional<qm::scanner::TScannedPage> FPage;
    uint32_t FNextRow = 0;  // the next row of a buffered transfer
    bool FXferDone = false; // the page of state 7 is transferred whole
};

} // namespace qm::twain
