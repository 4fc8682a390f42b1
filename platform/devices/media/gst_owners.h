// Owners of the GStreamer objects the layer's short-lived pipelines hold (the frame count, the encoders' trials):
// each drops its reference when it goes.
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

} // namespace qm::media
