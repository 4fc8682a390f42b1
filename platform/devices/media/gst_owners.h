// Owners of the GStreamer objects the layer's short-lived pipelines hold (the frame count, the encoders' trials,
// the AVI frame reader's samples): each drops its reference when it goes.
#pragma once

#include <gst/gst.h>

#include <memory>

namespace qm::media {

struct TGstObjectUnref
{
    void operator()(gpointer Object) const { gst_object_unref(Object); }
};
using TGstElement = std::unique_ptr<GstElement, TGstObjectUnref>;
using TGstBus = std::unique_ptr<GstBus, TGstObjectUnref>;

struct TGstSampleUnref
{
    void operator()(GstSample* Sample) const { gst_sample_unref(Sample); }
};
using TGstSample = std::unique_ptr<GstSample, TGstSampleUnref>;

} // namespace qm::media
