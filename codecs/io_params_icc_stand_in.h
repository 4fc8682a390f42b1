// Stand-in for the colour profile holder until colour management joins the tree: it keeps the profile bytes
// and knows the sRGB profile by name, which is all the I/O parameters ask of it. The real holder replaces
// this header; only codecs/io_params_icc.cpp and the parameters tests include it.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <vector>

class TCVICC : public TObject
{
public:
    explicit TCVICC(bool /*Unused*/ = false) {}

    void Clear()
    {
        FBytes.clear();
        FSystemSRGB = false;
    }
    // A profile is open: here, bytes were loaded or the sRGB profile was chosen.
    bool IsValid() const { return FSystemSRGB || !FBytes.empty(); }
    void LoadFromBuffer(const void* Buffer, int32_t Size)
    {
        Clear();
        if (Buffer != nullptr && Size > 0)
            FBytes.assign(static_cast<const uint8_t*>(Buffer), static_cast<const uint8_t*>(Buffer) + Size);
    }
    void Assign(const TCVICC* Source)
    {
        if (Source == this)
            return;
        Clear();
        if (Source != nullptr) {
            FBytes = Source->FBytes;
            FSystemSRGB = Source->FSystemSRGB;
        }
    }
    // The system's sRGB profile, which keeps no bytes.
    void Assign_sRGBProfile()
    {
        Clear();
        FSystemSRGB = true;
    }
    int32_t GetProfileSize() const { return static_cast<int32_t>(FBytes.size()); }
    const uint8_t* GetProfileBytes() const { return FBytes.data(); }

private:
    std::vector<uint8_t> FBytes;
    bool FSystemSRGB = false;
};
