// What the I/O parameters see of the I/O component that owns them.
#pragma once

#include <cstdint>

class TBitmap;
class TCVBitmap;
class TCVViewServices;

// The I/O component inherits this beside its component class; the parameters object never sees more of it.
// A parameters object without owner simply skips what these give.
class TIOParamsOwner
{
public:
    // The class-library bitmap holding the component's picture, or nil.
    virtual TBitmap* GetBitmap() = 0;
    // The component's picture, or nil.
    virtual TCVBitmap* GetCVBitmap() = 0;
    // Hands a new resolution to the view the component is attached to; nothing happens without one.
    virtual void SetAttachedViewDPIX(int32_t Value) = 0;
    virtual void SetAttachedViewDPIY(int32_t Value) = 0;
    // The view the component is attached to, or nil; the imaging annotations reach its vector objects through it.
    virtual TCVViewServices* GetAttachedCorvane() const = 0;

protected:
    TIOParamsOwner() = default;
    TIOParamsOwner(const TIOParamsOwner&) = default;
    TIOParamsOwner& operator=(const TIOParamsOwner&) = default;
    ~TIOParamsOwner() = default;
};
