// What a property page shows: the writable properties of a graph's element or pad, or the controls of a
// Video4Linux device, each with its kind, range or choices and value, and the way to set one.
#pragma once

#include "platform/devices/media/video4linux.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace qm::media {

struct TMediaProperty
{
    enum TKind : uint8_t
    {
        Boolean,
        Integer,
        Number,
        String,
        Choice
    };
    std::string Name;
    std::string Description;
    TKind Kind = Integer;
    // The range of an integer or a number.
    double Minimum = 0;
    double Maximum = 0;
    // The names of a choice's values; Value is the index of the chosen one.
    std::vector<std::string> Choices;
    // A boolean's 0 or 1, an integer, a number or a choice's index; a string's value is Text.
    double Value = 0;
    std::string Text;
};

class TMediaPropertyPages
{
public:
    virtual ~TMediaPropertyPages() = default;
    // The name of what the pages are of.
    virtual std::string Caption() const = 0;
    // The properties as they are now.
    virtual std::vector<TMediaProperty> Properties() const = 0;
    // Sets the property of that name to Property's value; false when it is refused.
    virtual bool Apply(const TMediaProperty& Property) = 0;
};

// Pages of an element or a pad (which hold a reference while the pages live), and of a device's controls (which
// must outlive them).
std::unique_ptr<TMediaPropertyPages> ElementPropertyPages(GstElement* Element);
std::unique_ptr<TMediaPropertyPages> PadPropertyPages(GstPad* Pad);
std::unique_ptr<TMediaPropertyPages> ControlPropertyPages(TVideoDeviceControls& Controls);

} // namespace qm::media
