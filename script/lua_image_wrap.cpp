// TLuaImageWrap: argument checks, results and error texts of the picture methods, and their registration table.
#include "script/lua_image_wrap.h"

#include <cmath>
#include <cstdio>

// Carries script calls over to a TLuaImage: a method reads its arguments from the Lua stack, lets
// the picture do the work and pushes what comes back. It returns the number of values pushed, or
// -1 once Error holds the message; no method raises the error itself. Point methods name a pixel
// by its coordinates, while scan methods work at a position kept in the TLuaImage, which ScanNext
// and ResetScan act on. In the LuaJIT build these methods are also what the Lua versions fall back
// to, so results and texts here serve both builds.
const TLuaRegEntry<TLuaImageWrap> TLuaImageWrap::kMethods[] = {
    {"GetImageBGR", &TLuaImageWrap::GetImageBGR},
    {"SetImageBGR", &TLuaImageWrap::SetImageBGR},
    {"GetImageLuminance", &TLuaImageWrap::GetImageLuminance},
    {"GetImageHSV", &TLuaImageWrap::GetImageHSV},
    {"SetImageHSV", &TLuaImageWrap::SetImageHSV},
    {"ResetScan", &TLuaImageWrap::ResetScan},
    {"ScanNext", &TLuaImageWrap::ScanNext},
    {"GetScanBGR", &TLuaImageWrap::GetScanBGR},
    {"SetScanBGR", &TLuaImageWrap::SetScanBGR},
    {"GetScanLuminance", &TLuaImageWrap::GetScanLuminance},
    {"GetScanHSV", &TLuaImageWrap::GetScanHSV},
    {"SetScanHSV", &TLuaImageWrap::SetScanHSV},
    {"GetImageSize", &TLuaImageWrap::GetImageSize},
    {"procAdjustTint", &TLuaImageWrap::procAdjustTint},
    {"procBumpMap", &TLuaImageWrap::procBumpMap},
    {"procLens", &TLuaImageWrap::procLens},
    {"procShiftChannel", &TLuaImageWrap::procShiftChannel},
    {"", nullptr},
};

namespace {

// Fills Error and yields -1, so a caller can return the call directly as its own failure. A
// refused point (-1, 5) in GetImageBGR reads "GetImageBGR: the point (-1, 5) lies outside the
// picture".
int Outside(TLuaError& Error, const char* Method, int32_t X, int32_t Y)
{
    // The casts match %ld whichever type int32_t stands for on the platform, and snprintf cuts the
    // text at the size of the buffer.
    std::snprintf(Error.Text, sizeof(Error.Text), "%s: the point (%ld, %ld) lies outside the picture", Method,
                  static_cast<long>(X), static_cast<long>(Y));
    return -1;
}

// Shared by the scan methods that read or write a pixel. ScanNext does not use it, as it hands its
// boolean to the script instead of failing.
int Finished(TLuaError& Error, const char* Method)
{
    Error.Set(Method, ": the scan has finished; ResetScan starts it again");
    return -1;
}

// The result of an effect: nothing, or the error when the picture can no longer be used.
int AfterEffect(TLuaError& Error, const char* Method, TLuaImageFault Fault)
{
    // 0 here means success with no results, which the proc methods pass on as their own return
    // value.
    if (Fault == TLuaImageFault::None)
        return 0;
    std::snprintf(Error.Text, sizeof(Error.Text), "%s: the picture %s", Method, LuaImageFaultText(Fault));
    return -1;
}

// The push order is the order in which the script receives the values: a pixel with b=10, g=20,
// r=30 arrives as 10, 20, 30. The returned count must equal the number of pushes, because Lua
// takes that many values from the top of the stack.
int PushBGR(lua_State* L, TRGB Pixel)
{
    lua_pushinteger(L, Pixel.b);
    lua_pushinteger(L, Pixel.g);
    lua_pushinteger(L, Pixel.r);
    return 3;
}

int PushHSV(lua_State* L, int32_t Hue, int32_t Saturation, int32_t Value)
{
    lua_pushinteger(L, Hue);
    lua_pushinteger(L, Saturation);
    lua_pushinteger(L, Value);
    return 3;
}

// Reads three consecutive integers, so the caller must pass a pointer with at least three checked
// values left behind it. Components go through LowByte and are not refused, so an out-of-range
// colour raises no error here.
TRGB BytesBGR(const int32_t* Values)
{
    return TRGB{qm::LowByte(Values[0]), qm::LowByte(Values[1]), qm::LowByte(Values[2])};
}

} // namespace

// The cast accepts whatever pointer slot 1 holds, so that slot must already be known to carry a
// TLuaImage, such as the handles published as inputImage and outputImage.
TLuaImageWrap::TLuaImageWrap(lua_State* L) : Image(static_cast<TLuaImage*>(lua_touserdata(L, 1))) {}

int TLuaImageWrap::GetImageBGR(lua_State* L, TLuaError& Error)
{
    static constexpr const char* kName = "GetImageBGR";
    int32_t a[2];
    if (!qm::CheckIntArguments(L, kName, 2, a, Error))
        return -1;
    TRGB pixel;
    // The picture judges the bounds itself; pixel is used only after it has accepted the point.
    if (!Image->GetImageBGR(a[0], a[1], pixel))
        return Outside(Error, kName, a[0], a[1]);
    return PushBGR(L, pixel);
}

int TLuaImageWrap::SetImageBGR(lua_State* L, TLuaError& Error)
{
    static constexpr const char* kName = "SetImageBGR";
    int32_t a[5];
    if (!qm::CheckIntArguments(L, kName, 5, a, Error))
        return -1;
    // a + 2 skips X and Y, so script arguments 3 to 5 become the colour.
    if (!Image->SetImageBGR(a[0], a[1], BytesBGR(a + 2)))
        return Outside(Error, kName, a[0], a[1]);
    return 0;
}

int TLuaImageWrap::GetImageLuminance(lua_State* L, TLuaError& Error)
{
    static constexpr const char* kName = "GetImageLuminance";
    int32_t a[2];
    if (!qm::CheckIntArguments(L, kName, 2, a, Error))
        return -1;
    double luminance = 0;
    if (!Image->GetImageLuminance(a[0], a[1], luminance))
        return Outside(Error, kName, a[0], a[1]);
    lua_pushnumber(L, luminance);
    return 1;
}

int TLuaImageWrap::GetImageHSV(lua_State* L, TLuaError& Error)
{
    static constexpr const char* kName = "GetImageHSV";
    int32_t a[2];
    if (!qm::CheckIntArguments(L, kName, 2, a, Error))
        return -1;
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t value = 0;
    if (!Image->GetImageHSV(a[0], a[1], hue, saturation, value))
        return Outside(Error, kName, a[0], a[1]);
    return PushHSV(L, hue, saturation, value);
}

int TLuaImageWrap::SetImageHSV(lua_State* L, TLuaError& Error)
{
    static constexpr const char* kName = "SetImageHSV";
    int32_t a[5];
    if (!qm::CheckIntArguments(L, kName, 5, a, Error))
        return -1;
    // Unlike the BGR form, the three colour values are passed on unreduced, which leaves their
    // range to the picture.
    if (!Image->SetImageHSV(a[0], a[1], a[2], a[3], a[4]))
        return Outside(Error, kName, a[0], a[1]);
    return 0;
}

int TLuaImageWrap::ResetScan(lua_State* /*L*/, TLuaError& /*Error*/)
{
    Image->ResetScan();
    return 0;
}

int TLuaImageWrap::ScanNext(lua_State* L, TLuaError& /*Error*/)
{
    // The step has to come before the two coordinate reads, so that X and Y describe the position
    // after it. All three values are pushed even when the step returns false, so the script always
    // gets the same number of results.
    lua_pushboolean(L, Image->ScanNext());
    lua_pushinteger(L, Image->GetScanX());
    lua_pushinteger(L, Image->GetScanY());
    return 3;
}

int TLuaImageWrap::GetScanBGR(lua_State* L, TLuaError& Error)
{
    TRGB pixel;
    if (!Image->GetScanBGR(pixel))
        return Finished(Error, "GetScanBGR");
    return PushBGR(L, pixel);
}

int TLuaImageWrap::SetScanBGR(lua_State* L, TLuaError& Error)
{
    static constexpr const char* kName = "SetScanBGR";
    int32_t a[3];
    if (!qm::CheckIntArguments(L, kName, 3, a, Error))
        return -1;
    // The arguments are checked before the scan position, so a call with bad arguments reports
    // those even when the scan has finished.
    if (!Image->SetScanBGR(BytesBGR(a)))
        return Finished(Error, kName);
    return 0;
}

int TLuaImageWrap::GetScanLuminance(lua_State* L, TLuaError& Error)
{
    double luminance = 0;
    if (!Image->GetScanLuminance(luminance))
        return Finished(Error, "GetScanLuminance");
    lua_pushnumber(L, luminance);
    return 1;
}

int TLuaImageWrap::GetScanHSV(lua_State* L, TLuaError& Error)
{
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t value = 0;
    if (!Image->GetScanHSV(hue, saturation, value))
        return Finished(Error, "GetScanHSV");
    return PushHSV(L, hue, saturation, value);
}

int TLuaImageWrap::SetScanHSV(lua_State* L, TLuaError& Error)
{
    static constexpr const char* kName = "SetScanHSV";
    int32_t a[3];
    if (!qm::CheckIntArguments(L, kName, 3, a, Error))
        return -1;
    if (!Image->SetScanHSV(a[0], a[1], a[2]))
        return Finished(Error, kName);
    return 0;
}

// Has no failing path: it takes no arguments and the size query reports no error.
int TLuaImageWrap::GetImageSize(lua_State* L, TLuaError& /*Error*/)
{
    int32_t width = 0;
    int32_t height = 0;
    Image->GetImageSize(width, height);
    lua_pushinteger(L, width);
    lua_pushinteger(L, height);
    return 2;
}

int TLuaImageWrap::procAdjustTint(lua_State* L, TLuaError& Error)
{
    static constexpr const char* kName = "procAdjustTint";
    int32_t a[1];
    if (!qm::CheckIntArguments(L, kName, 1, a, Error))
        return -1;
    return AfterEffect(Error, kName, Image->AdjustTint(a[0]));
}

int TLuaImageWrap::procBumpMap(lua_State* L, TLuaError& Error)
{
    static constexpr const char* kName = "procBumpMap";
    int32_t a[8];
    if (!qm::CheckIntArguments(L, kName, 8, a, Error))
        return -1;
    // The first five integers go through as they are; a + 5 makes script arguments 6 to 8 the
    // colour.
    return AfterEffect(Error, kName, Image->BumpMap(a[0], a[1], a[2], a[3], a[4], BytesBGR(a + 5)));
}

int TLuaImageWrap::procLens(lua_State* L, TLuaError& Error)
{
    static constexpr const char* kName = "procLens";
    // Four integers and a number.
    int32_t a[4];
    // The fifth argument is fractional, so it is read from numbers[4], the slot with its
    // zero-based index; the integer array has room for the first four only.
    double numbers[5];
    if (!qm::CheckIntArguments(L, kName, 5, a, Error, 4, numbers))
        return -1;
    const double r = numbers[4];
    // NaN and the infinities are numbers to Lua, so they need their own test to be reported as an
    // incorrect argument before the effect runs.
    if (!std::isfinite(r)) {
        qm::IncorrectArgument(Error, kName);
        return -1;
    }
    return AfterEffect(Error, kName, Image->Lens(a[0], a[1], a[2], a[3], r));
}

int TLuaImageWrap::procShiftChannel(lua_State* L, TLuaError& Error)
{
    // The argument messages name the method "procShifChannel"; scripts call it procShiftChannel.
    int32_t a[4];
    if (!qm::CheckIntArguments(L, "procShifChannel", 4, a, Error))
        return -1;
    // A picture fault is reported under the name scripts use; only the argument check above takes
    // the other spelling.
    return AfterEffect(Error, "procShiftChannel", Image->ShiftChannel(a[0], a[1], a[2], a[3]));
}
