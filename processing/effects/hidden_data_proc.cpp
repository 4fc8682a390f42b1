// The processing component's hidden data: bytes and texts in the low bits of the picture, brought to cv24RGB.
#include "processing/component/corvane_proc.h"
#include "processing/effects/hidden_data.h"

#include <vector>

int32_t TCorvaneProc::WriteHiddenData(const uint8_t* Data, int32_t Size)
{
    return AsOneCall<int32_t>(0, [&]() -> int32_t {
        if (!MakeConsistentBitmap(kHiddenDataFormats))
            return 0;
        SaveUndoIfAuto("WriteHiddenData");
        _WriteHiddenData(*Target(), Data, Size);
        Update();
        DoFinishWork();
        // Size, also when the picture held only part of it: callers compare it with what they asked to write.
        return Size;
    });
}

int32_t TCorvaneProc::ReadHiddenData(uint8_t* Buffer, int32_t Size)
{
    return AsOneCall<int32_t>(0, [&]() -> int32_t {
        TCVBitmap converted;
        TCVBitmap* const read = PictureToRead(kHiddenDataFormats, converted);
        if (read == nullptr)
            return 0;
        const int32_t length = _ReadHiddenData(*read, Buffer, Size);
        DoFinishWork();
        return length;
    });
}

int32_t TCorvaneProc::WriteHiddenText(const std::string& Text)
{
    return AsOneCall<int32_t>(0, [&]() -> int32_t {
        return WriteHiddenData(reinterpret_cast<const uint8_t*>(Text.data()), static_cast<int32_t>(Text.size()));
    });
}

std::string TCorvaneProc::ReadHiddenText()
{
    return AsOneCall<std::string>(std::string(), [&]() -> std::string {
        const int32_t length = ReadHiddenData(nullptr, 0);
        if (length <= 0)
            return {};
        std::string text(static_cast<size_t>(length), '\0');
        ReadHiddenData(reinterpret_cast<uint8_t*>(text.data()), length);
        return text;
    });
}

void TCorvaneProc::ClearHiddenText()
{
    AsOneCall([&] {
        const int32_t space = GetHiddenDataSpace();
        const std::vector<uint8_t> zeros(static_cast<size_t>(space), 0);
        WriteHiddenData(zeros.data(), space);
        WriteHiddenData(nullptr, 0);
        DoFinishWork();
    });
}

int32_t TCorvaneProc::GetHiddenDataSpace()
{
    return AsOneCall<int32_t>(0, [&]() -> int32_t {
        // The space depends on the size only: the picture is not converted to measure it.
        TCVPixelFormat unused = cvnull;
        if (!MakeConsistentBitmap({}) || !FormatToWorkIn(kHiddenDataFormats, unused)) {
            FAborting = true;
            return 0;
        }
        const int64_t space = CVHiddenDataSpace(Target()->GetWidth(), Target()->GetHeight());
        return space > INT32_MAX ? INT32_MAX : static_cast<int32_t>(space);
    });
}
