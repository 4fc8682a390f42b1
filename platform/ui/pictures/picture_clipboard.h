// The class library's clipboard object, for pictures: a copy puts a picture's graphic on the clipboard in the
// format its class writes, a paste reads the first format on it that a graphic class is registered for.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

class TPicture;

class TClipboard : public TObject
{
public:
    // Whether the clipboard holds Format now; false while it cannot be opened.
    bool HasFormat(uint32_t Format);
    // Copies the picture: the graphic's clipboard data replaces all the clipboard holds. A graphic that cannot go
    // to the clipboard raises (EInvalidGraphic) before the clipboard changes; so does a picture without a graphic.
    // A clipboard that cannot be opened raises Exception.
    void Assign(TPicture& Source);
    // Pastes into the picture: the clipboard's formats in their order, the first one TPicture supports read into a
    // new graphic of its class (data the class cannot read raises, the picture unchanged). False, the picture
    // unchanged, when no format is supported or the clipboard cannot be opened.
    bool AssignTo(TPicture& Dest);
};

// The one clipboard object of the program.
TClipboard& Clipboard();
