// TLuaImageWrap: the script class over a run's picture; its seventeen methods forward to a TLuaImage.
#pragma once

#include "script/lua_class.h"
#include "script/lua_image.h"

// Gives a script access to one picture through a bare pointer, with no pixel data or scan position
// of its own. Wrappers made over the same handle therefore share one scan, and a step through one
// is seen by the other.
class TLuaImageWrap
{
public:
    static constexpr char kClassName[] = "TLuaImageWrap";
    static constexpr const char* kHandleError = "TLuaImageWrap can only wrap inputImage or outputImage";
    // Declared without a size, so code that includes this header cannot know its length; the entry
    // with the null method must stay last.
    static const TLuaRegEntry<TLuaImageWrap> kMethods[];

    // Wraps the picture given as light user data in slot 1.
    explicit TLuaImageWrap(lua_State* L);

    int GetImageBGR(lua_State* L, TLuaError& Error);
    int SetImageBGR(lua_State* L, TLuaError& Error);
    int GetImageLuminance(lua_State* L, TLuaError& Error);
    int GetImageHSV(lua_State* L, TLuaError& Error);
    int SetImageHSV(lua_State* L, TLuaError& Error);
    int ResetScan(lua_State* L, TLuaError& Error);
    int ScanNext(lua_State* L, TLuaError& Error);
    int GetScanBGR(lua_State* L, TLuaError& Error);
    int SetScanBGR(lua_State* L, TLuaError& Error);
    int GetScanLuminance(lua_State* L, TLuaError& Error);
    int GetScanHSV(lua_State* L, TLuaError& Error);
    int SetScanHSV(lua_State* L, TLuaError& Error);
    int GetImageSize(lua_State* L, TLuaError& Error);
    int procAdjustTint(lua_State* L, TLuaError& Error);
    int procBumpMap(lua_State* L, TLuaError& Error);
    int procLens(lua_State* L, TLuaError& Error);
    int procShiftChannel(lua_State* L, TLuaError& Error);

    // Not owned: the run creates the pictures before the Lua state, so they outlive it.
    TLuaImage* Image;
};
