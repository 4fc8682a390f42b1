// TCorvaneMIO, the I/O component of the thumbnail view: one set of I/O parameters per image of the attached view,
// kept in step with the view's image list.
#pragma once

#include "codecs/params/io_params.h"
#include "core/base/defs.h"
#include "platform/base/component.h"

#include <cstdint>
#include <memory>
#include <vector>

class TCVView;

// The parameters list follows the view through its bitmap-change callbacks: during each callback the view's
// LastOp says whether an image was inserted, deleted, moved or swapped.
class TCorvaneMIO : public TComponent
{
public:
    explicit TCorvaneMIO(TComponent* AOwner);
    ~TCorvaneMIO() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TCVView* GetAttachedMView() const { return FAttachedMView; }
    // Leaves the old view; follows the new one and makes parameters for each of its images it has none for.
    // Parameters beyond the view's images stay.
    void SetAttachedMView(TCVView* Value);
    void OnBitmapChange(TObject* Sender, bool Destroying);

    // The parameters of image Index; nil outside the list.
    TIOParamsVals* GetParams(int32_t Index) const;
    int32_t GetParamsCount() const { return static_cast<int32_t>(FParams.size()); }
    // A new set of default parameters at Index (appended at or past the end), written like its neighbour: it
    // takes the compression settings of the entry at Index, or of the last one when appended.
    void InsertIOParam(int32_t Index);
    void RemoveIOParam(int32_t Index);
    // Moves the entry to Destination, or to the end when Destination is past it.
    void MoveIOParams(int32_t Index, int32_t Destination);
    void SwapIOParams(int32_t A, int32_t B);
    // Every entry takes the compression settings of the first.
    void DuplicateCompressionInfo();
    // The attached view's refresh.
    void Update();
    // A resolution below 2 dots per inch becomes the library's default.
    static void CheckDPI(TIOParamsVals& Params);
    // Progress 100, then OnFinishWork.
    virtual void DoFinishWork();

    bool GetAutoAdjustDPI() const { return FAutoAdjustDPI; }
    void SetAutoAdjustDPI(bool Value) { FAutoAdjustDPI = Value; }
    bool GetFilteredAdjustDPI() const { return FFilteredAdjustDPI; }
    void SetFilteredAdjustDPI(bool Value) { FFilteredAdjustDPI = Value; }

    TCVProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;

private:
    void LeaveView();

    TCVView* FAttachedMView = nullptr;
    int32_t FChangeHandle = -1;
    std::vector<std::unique_ptr<TIOParamsVals>> FParams;
    bool FAutoAdjustDPI = false;
    bool FFilteredAdjustDPI = false;
};
