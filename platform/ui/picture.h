// The class library's picture: a holder of one graphic that can be drawn, copied and emptied; here the graphic is a
// class-library bitmap.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <memory>

class TPicture : public TObject
{
public:
    TPicture();
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The bitmap graphic, made (empty) on first use.
    TBitmap* GetBitmap();
    // Whether the picture holds a graphic with pixels.
    bool HasGraphic() const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // Copies the source's graphic (its size, format, colours and pixels); nullptr or an empty source empties it.
    void Assign(const TPicture* Source);
    void Clear() { FBitmap.reset(); }

private:
    std::unique_ptr<TBitmap> FBitmap;
};
