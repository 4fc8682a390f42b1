// The property pages of a media graph's element, pad or capture device: one editor for each property, with OK and
// Cancel.
#pragma once

#include "platform/base/types.h"
#include "platform/devices/media/media_properties.h"

#include <string>
#include <vector>

namespace qm {

// A test answers it through SetModalAnswer, changing Properties' values as the user would.
class TMediaPropertyDialog : public TObject
{
public:
    TMediaPropertyDialog(std::string Caption, std::vector<media::TMediaProperty> Properties)
        : FCaption(std::move(Caption)), FProperties(std::move(Properties))
    {
    }

    // True when the user confirmed; Properties then hold the values given.
    bool Execute();

    const std::string& GetCaption() const { return FCaption; }
    std::vector<media::TMediaProperty>& Properties() { return FProperties; }

private:
    std::string FCaption;
    std::vector<media::TMediaProperty> FProperties;
};

} // namespace qm
