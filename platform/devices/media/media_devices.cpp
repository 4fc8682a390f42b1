// Device lists over GStreamer's device monitor and its encoder factories, with the tests' backend beside them.
#include "platform/devices/media/media_devices.h"

#include "platform/devices/media/compressors.h"
#include "platform/devices/media/media_runtime.h"

#include <gst/gst.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace qm::media {

namespace {

std::mutex gBackendLock;
std::optional<TTestMediaBackend> gBackend;

// Read(backend) under the lock: what it reads is copied out, not the whole backend.
template <class TRead>
auto ReadBackend(TRead&& Read)
{
    const std::lock_guard lock(gBackendLock);
    return Read(std::as_const(gBackend));
}

const char* MonitorClass(TMediaDeviceKind Kind)
{
    return Kind == TMediaDeviceKind::VideoInput ? "Video/Source" : "Audio/Source";
}

// The machine's capture devices of a kind, in the monitor's order; each holds a reference the caller drops.
std::vector<GstDevice*> MonitorDevices(TMediaDeviceKind Kind)
{
    std::vector<GstDevice*> result;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, MonitorClass(Kind), nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* d = devices; d != nullptr; d = d->next)
        result.push_back(GST_DEVICE(d->data)); // the list's reference passes to the result
    g_list_free(devices);
    gst_object_unref(monitor);
    return result;
}

std::string DeviceName(GstDevice* Device)
{
    gchar* name = gst_device_get_display_name(Device);
    std::string result = name != nullptr ? name : "";
    g_free(name);
    return result;
}

std::vector<std::string> AudioEncoderFactories()
{
    std::vector<std::string> result;
    GList* factories = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_AUDIO_ENCODER, GST_RANK_NONE);
    for (GList* f = factories; f != nullptr; f = f->next)
        result.push_back(GST_OBJECT_NAME(f->data));
    gst_plugin_feature_list_free(factories);
    std::sort(result.begin(), result.end());
    return result;
}

std::string FactoryLongName(const std::string& Factory)
{
    GstElementFactory* factory = gst_element_factory_find(Factory.c_str());
    if (factory == nullptr)
        return Factory;
    const gchar* name = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
    std::string result = name != nullptr ? name : Factory;
    gst_object_unref(factory);
    return result;
}

// The compressors of a kind as (display name, factory).
std::vector<std::pair<std::string, std::string>> Encoders(TMediaDeviceKind Kind)
{
    std::vector<std::pair<std::string, std::string>> result;
    if (Kind == TMediaDeviceKind::VideoCodec) {
        for (const TMediaCompressor& c : ListCompressors())
            if (!c.Factory.empty())
                result.emplace_back(c.Description, c.Factory);
    } else {
        for (const std::string& factory : AudioEncoderFactories())
            result.emplace_back(FactoryLongName(factory), factory);
    }
    return result;
}

bool ListsMachineDevices(const std::optional<TTestMediaBackend>& Backend)
{
    return !Backend || Backend->KeepMachineDevices;
}

bool IsCodec(TMediaDeviceKind Kind)
{
    return Kind == TMediaDeviceKind::VideoCodec || Kind == TMediaDeviceKind::AudioCodec;
}

GstElement* FromDescription(const std::string& Description, const char* Name)
{
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(Description.c_str(), TRUE, &error);
    if (error != nullptr) {
        g_error_free(error);
        if (bin != nullptr)
            gst_object_unref(bin);
        return nullptr;
    }
    if (bin != nullptr && Name != nullptr)
        gst_object_set_name(GST_OBJECT(bin), Name);
    return bin;
}

// Walks the devices of a kind in their listing order: the encoders or the machine's devices, then the test
// backend's. Visit(name, make, test) sees each; make() gives a new element of that device, test is the backend's
// entry (nullptr for the machine's devices). A true answer ends the walk.
template <class TVisit>
void WalkDevices(TMediaDeviceKind Kind, TVisit&& Visit)
{
    // A copy: the visitor may make elements, which reads the backend again.
    const std::optional<TTestMediaBackend> backend = ReadBackend([](const auto& B) { return B; });
    if (IsCodec(Kind)) {
        // Pairs rather than a structured binding: clang 14 does not let a lambda capture a binding.
        for (const std::pair<std::string, std::string>& encoder : Encoders(Kind))
            if (Visit(
                    encoder.first, [&] { return MakeMediaElement(encoder.second.c_str(), nullptr); }, nullptr))
                return;
    } else if (ListsMachineDevices(backend)) {
        bool done = false;
        for (GstDevice* device : MonitorDevices(Kind)) {
            done = done || Visit(
                               DeviceName(device), [&] { return gst_device_create_element(device, nullptr); }, nullptr);
            gst_object_unref(device); // every device's reference is dropped, also after the walk has ended
        }
        if (done)
            return;
    }
    if (backend)
        for (const TTestMediaDevice& device : backend->Devices)
            if (device.Kind == Kind &&
                Visit(
                    device.Name, [&] { return FromDescription(device.Description, nullptr); }, &device))
                return;
}

} // namespace

void UseTestMediaBackend(std::optional<TTestMediaBackend> Value)
{
    const std::lock_guard lock(gBackendLock);
    gBackend = std::move(Value);
}

std::shared_ptr<TDvdNavigator> TestDvdNavigator()
{
    return ReadBackend([](const auto& B) { return B ? B->DvdNavigator : nullptr; });
}

int32_t TestPrerollDelayMs()
{
    return ReadBackend([](const auto& B) { return B ? B->PrerollDelayMs : 0; });
}

std::vector<std::string> ListMediaDevices(TMediaDeviceKind Kind)
{
    std::vector<std::string> result;
    if (!StartMediaRuntime())
        return result;
    WalkDevices(Kind, [&](const std::string& Name, auto&&, const TTestMediaDevice*) {
        result.push_back(Name);
        return false;
    });
    return result;
}

GstElement* MakeMediaDevice(TMediaDeviceKind Kind, const std::string& Name, int32_t Occurrence)
{
    if (!StartMediaRuntime() || Occurrence < 0)
        return nullptr;
    int32_t seen = 0;
    GstElement* result = nullptr;
    WalkDevices(Kind, [&](const std::string& Each, auto&& Make, const TTestMediaDevice*) {
        if (Each != Name || seen++ != Occurrence)
            return false;
        result = Make();
        return true;
    });
    return result;
}

std::unique_ptr<TVideoDeviceControls> MakeDeviceControls(const std::string& Name, int32_t Occurrence,
                                                         GstElement* Element)
{
    TVideo4LinuxIoctl fake;
    int32_t seen = 0;
    WalkDevices(TMediaDeviceKind::VideoInput, [&](const std::string& Each, auto&&, const TTestMediaDevice* Test) {
        if (Each != Name || seen++ != Occurrence)
            return false;
        if (Test != nullptr)
            fake = Test->Video4Linux;
        return true;
    });
    if (fake)
        return std::make_unique<TVideoDeviceControls>(fake);
    GstElementFactory* factory = Element != nullptr ? gst_element_get_factory(Element) : nullptr;
    if (factory == nullptr || std::string(GST_OBJECT_NAME(factory)) != "v4l2src")
        return nullptr;
    gchar* path = nullptr;
    g_object_get(Element, "device", &path, nullptr);
    std::unique_ptr<TVideoDeviceControls> controls = path != nullptr ? TVideoDeviceControls::Open(path) : nullptr;
    g_free(path);
    return controls;
}

GstElement* MakeMediaElement(const char* Factory, const char* Name)
{
    if (!StartMediaRuntime())
        return nullptr;
    if (ReadBackend([&](const auto& B) { return B && B->MissingElements.count(Factory) != 0; }))
        return nullptr;
    return gst_element_factory_make(Factory, Name);
}

GstElement* MakeAudioOutput(const char* Name)
{
    const std::string description =
        ReadBackend([](const auto& B) { return B ? B->AudioOutput : std::string("autoaudiosink"); });
    return FromDescription(description, Name);
}

} // namespace qm::media
