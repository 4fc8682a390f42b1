// The kinds and settings of vector objects that the layers below the vector view name when they reach its objects
// through its services.
#pragma once

#include <cstdint>

enum TCVVObjectKind : uint8_t
{
    cvkNONE, // an empty record (a removed object)
    cvkLINE,
    cvkBOX,
    cvkELLIPSE,
    cvkARC,
    cvkBITMAP,
    cvkTEXT,
    cvkRULER,
    cvkPOLYLINE,
    cvkANGLE,
    cvkMEMO,
    cvkLINELABEL,
    cvkEXTENDED,
};

// End shapes of a line or line label.
enum TCVShape : uint8_t
{
    cvsNONE,
    cvsINARROW,
    cvsOUTARROW,
};

// Paragraph alignment of texts and memos.
enum TCVAlignment : uint8_t
{
    cvjLeft,
    cvjRight,
    cvjCenter,
    cvjJustify,
};
