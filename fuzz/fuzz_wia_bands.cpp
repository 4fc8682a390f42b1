// Fuzzes the receiver of banded transfers with arbitrary message sequences, its pages decoded into a target
// bitmap: it may never crash, read past a band or grow past the picture limit, and every page that opens with a
// header and is handed to the decoder counts as delivered or failed, the decoded ones as delivered.
//
// Input: records one after another. A record's first byte modulo 6 is the message (0 is one no receiver knows).
// A header (1) is followed by a byte choosing the format (low two bits: memory bitmap, bitmap, JPEG, another;
// bit 7: the header cut to 10 bytes) and the page size as 4 bytes little-endian. Data (2) is followed by its
// length as 2 bytes little-endian and that many bytes (fewer where the input ends). Status (3), termination (4)
// and new page (5) carry nothing.
#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/bitmap/bitmap.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/record_reader.h"
#include "io/acquire/wia.h"

namespace {

using qm::fuzz::Require;

using TReader = qm::fuzz::TRecordReader;

const qm::TVariantIdentifier& FormatOf(uint8_t Choice)
{
    static const qm::TVariantIdentifier png = qm::wia::IdentifierFromText("{b96b3caf-0728-11d3-9d7b-0000f81ef32e}");
    switch (Choice & 3) {
    case 0:
        return qm::wia::FormatMemoryBmp();
    case 1:
        return qm::wia::FormatBmp();
    case 2:
        return qm::wia::FormatJpeg();
    default:
        return png;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QGuiApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size))
        return 0;
    TCVWia wia(nullptr);
    TCVBitmap target;
    wia.TargetBitmap = &target;
    int32_t handed = 0;
    int32_t decoded = 0;
    TWiaDataCallBack receiver(
        [&](const qm::wia::TDataCallbackHeader& Header, const uint8_t* Data, int32_t Length) {
            ++handed;
            const bool ok = wia.GetPage(Header, Data, Length);
            decoded += ok ? 1 : 0;
            return ok;
        },
        {});
    TReader in(data, size);
    while (!in.AtEnd()) {
        const int32_t message = in.Byte() % 6;
        if (message == qm::wia::kMsgDataHeader) {
            const uint8_t choice = in.Byte();
            qm::wia::TDataCallbackHeader header;
            header.Format = FormatOf(choice);
            header.BufferSize = static_cast<int32_t>(in.Word(4));
            const int32_t length = (choice & 0x80) != 0 ? 10 : static_cast<int32_t>(sizeof header);
            receiver.BandedDataCallback(message, 0, 0, 0, length, reinterpret_cast<const uint8_t*>(&header));
        } else if (message == qm::wia::kMsgData) {
            size_t count = in.Word(2);
            const uint8_t* band = in.Take(count);
            receiver.BandedDataCallback(message, 0, 0, 0, static_cast<int32_t>(count), band);
        } else {
            receiver.BandedDataCallback(message, 0, 0, 0, 0, nullptr);
        }
    }
    receiver.BandedDataCallback(qm::wia::kMsgTermination, 0, 100, 0, 0, nullptr);
    // Every page handed to the decoder counts once, as delivered or as failed.
    Require(decoded == receiver.DeliveredPages());
    Require(handed <= receiver.DeliveredPages() + receiver.FailedPages());
    Require(target.GetWidth() == 0 || decoded > 0);
    return 0;
}
