// The histogram control: the 256-level histogram of the picture an attached processing component holds (within
// its selection), as bars or lines per channel, with optional count labels, level labels and a colour ramp.
#pragma once

#include "dialogs/controls/back_buffered_control.h"
#include "platform/base/types.h"

#include <cstdint>

class TCorvaneProc;

enum THistogramKindItem : uint8_t
{
    hkRed,
    hkGreen,
    hkBlue,
    hkGray
};
QM_SET_ORDINALS(THistogramKindItem, 4)
using THistogramKind = TSet<THistogramKindItem>;

// hlVertical: count labels in a column on the left; hlHorizontal: level labels under the plot.
enum THistogramLabel : uint8_t
{
    hlVertical,
    hlHorizontal
};
QM_SET_ORDINALS(THistogramLabel, 2)
using THistogramLabels = TSet<THistogramLabel>;

enum THistogramStyle : uint8_t
{
    hsBars,
    hsLines
};

// The control keeps no histogram: every Update counts the attached picture again, so its owner calls Update
// after a change of the picture.
class THistogramBox : public TBackBufferedControl
{
public:
    explicit THistogramBox(TComponent* AOwner);
    ~THistogramBox() override;

    TCorvaneProc* GetAttachedCorvaneProc() const { return FAttachedProc; }
    // Stores the component and follows its freeing; draws nothing by itself.
    void SetAIEP(TCorvaneProc* Value);

    TColor GetBackground() const { return FBackground; }
    // Always redraws.
    void SetBackground(TColor Value);
    // These redraw only when the value changes.
    THistogramKind GetHistogramKind() const { return FHistogramKind; }
    void SetHistogramKind(THistogramKind Value);
    THistogramLabels GetLabels() const { return FLabels; }
    void SetLabels(THistogramLabels Value);
    bool GetCompBar() const { return FCompBar; }
    void SetCompBar(bool Value);
    THistogramStyle GetHistogramStyle() const { return FHistogramStyle; }
    void SetHistogramStyle(THistogramStyle Value);
    // A plain field, used from the next Update.
    TColor GrayColor = clBlack;

    // The X coordinate, in the parent's coordinates, of the plot's first column, set by every Update that draws.
    int32_t GetHistogramXPos() const { return FHistogramXPos; }

    // Counts the histogram again and redraws the back buffer, then Invalidate.
    void Update() override;

protected:
    void Redraw() override { Update(); }
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TColor FBackground = clWhite;
    TCorvaneProc* FAttachedProc = nullptr;
    THistogramKind FHistogramKind{hkGray};
    THistogramLabels FLabels{hlVertical, hlHorizontal};
    bool FCompBar = true;
    THistogramStyle FHistogramStyle = hsBars;
    int32_t FHistogramXPos = 0;
};
