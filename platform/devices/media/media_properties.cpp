// Property pages over GObject properties and Video4Linux controls.
#include "platform/devices/media/media_properties.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm::media {

namespace {

// What a page may change: readable and writable now, not only at construction; the name stays, as the graph
// finds its elements by it.
bool Editable(const GParamSpec* Spec)
{
    // G_PARAM_READWRITE is two bits, so the masked flags must equal both: a plain non-zero test
    // would let a read-only property through.
    return (Spec->flags & G_PARAM_READWRITE) == G_PARAM_READWRITE &&
           (Spec->flags & (G_PARAM_CONSTRUCT_ONLY | G_PARAM_DEPRECATED)) == 0 && std::string(Spec->name) != "name";
}

// The range of a numeric property, or nothing for another type.
bool NumericRange(GParamSpec* Spec, TMediaProperty& Property)
{
    const auto set = [&](TMediaProperty::TKind Kind, double Low, double High) {
        Property.Kind = Kind;
        Property.Minimum = Low;
        Property.Maximum = High;
        return true;
    };
    if (G_IS_PARAM_SPEC_INT(Spec))
        return set(TMediaProperty::Integer, G_PARAM_SPEC_INT(Spec)->minimum, G_PARAM_SPEC_INT(Spec)->maximum);
    if (G_IS_PARAM_SPEC_UINT(Spec))
        return set(TMediaProperty::Integer, G_PARAM_SPEC_UINT(Spec)->minimum, G_PARAM_SPEC_UINT(Spec)->maximum);
    // A double holds every whole number only up to 2^53, so a maximum of 2^63 - 1 becomes 2^63
    // here. Saturated brings it back into the type when the value is set.
    if (G_IS_PARAM_SPEC_INT64(Spec))
        return set(TMediaProperty::Integer, static_cast<double>(G_PARAM_SPEC_INT64(Spec)->minimum),
                   static_cast<double>(G_PARAM_SPEC_INT64(Spec)->maximum));
    if (G_IS_PARAM_SPEC_UINT64(Spec))
        return set(TMediaProperty::Integer, static_cast<double>(G_PARAM_SPEC_UINT64(Spec)->minimum),
                   static_cast<double>(G_PARAM_SPEC_UINT64(Spec)->maximum));
    if (G_IS_PARAM_SPEC_FLOAT(Spec))
        return set(TMediaProperty::Number, G_PARAM_SPEC_FLOAT(Spec)->minimum, G_PARAM_SPEC_FLOAT(Spec)->maximum);
    if (G_IS_PARAM_SPEC_DOUBLE(Spec))
        return set(TMediaProperty::Number, G_PARAM_SPEC_DOUBLE(Spec)->minimum, G_PARAM_SPEC_DOUBLE(Spec)->maximum);
    // Other types, flags among them, end here with Property untouched; Describe then hides them
    // and Assign refuses them.
    return false;
}

// The property of Spec as a page shows it; false for a type no page edits (objects, caps, structures).
bool Describe(GObject* Object, GParamSpec* Spec, TMediaProperty& Property)
{
    Property.Name = Spec->name;
    const gchar* blurb = g_param_spec_get_blurb(Spec);
    Property.Description = blurb != nullptr ? blurb : "";
    const GType type = G_PARAM_SPEC_VALUE_TYPE(Spec);
    GValue value = G_VALUE_INIT;
    // The value must be initialised with the property's own type before the read, and unset at the
    // end to release a string or object it holds.
    g_value_init(&value, type);
    g_object_get_property(Object, Spec->name, &value);
    bool shown = true;
    if (type == G_TYPE_BOOLEAN) {
        Property.Kind = TMediaProperty::Boolean;
        Property.Value = g_value_get_boolean(&value) ? 1 : 0;
    } else if (type == G_TYPE_STRING) {
        Property.Kind = TMediaProperty::String;
        const gchar* text = g_value_get_string(&value);
        Property.Text = text != nullptr ? text : "";
    } else if (G_IS_PARAM_SPEC_ENUM(Spec)) {
        Property.Kind = TMediaProperty::Choice;
        GEnumClass* values = G_PARAM_SPEC_ENUM(Spec)->enum_class;
        // Value is the position in the list, not the enum's number: with numbers 0, 2 and 5 and a
        // current value of 5, it becomes 2. If no entry matches, it stays 0; if two share a
        // number, the later one wins.
        for (guint i = 0; i < values->n_values; ++i) {
            Property.Choices.push_back(values->values[i].value_nick);
            if (values->values[i].value == g_value_get_enum(&value))
                Property.Value = i;
        }
    } else if (NumericRange(Spec, Property)) {
        // GObject converts each of the numeric types to a double, so one path serves them all.
        GValue number = G_VALUE_INIT;
        g_value_init(&number, G_TYPE_DOUBLE);
        g_value_transform(&value, &number);
        Property.Value = g_value_get_double(&number);
        g_value_unset(&number);
    } else {
        shown = false;
    }
    g_value_unset(&value);
    return shown;
}

// Number as a 64-bit integer. The double nearest the type's largest value is one past it (2^63 or 2^64), which
// would overflow the conversion: the top of the range saturates instead.
template <class T>
T Saturated(double Number)
{
    // For gint64 the limit compares as 2^63, so a number of 2^63 returns 2^63 - 1 instead of
    // reaching the cast. NaN would pass both tests, so callers must rule it out first, as Assign
    // does with isfinite.
    if (Number >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (Number <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    return static_cast<T>(Number);
}

// Builds a value of the property's own type, has GObject validate it and only then sets it, so a
// refused value leaves the object unchanged. The type comes from Spec; the Kind and range in
// Property are not looked at.
bool Assign(GObject* Object, GParamSpec* Spec, const TMediaProperty& Property)
{
    const GType type = G_PARAM_SPEC_VALUE_TYPE(Spec);
    GValue value = G_VALUE_INIT;
    g_value_init(&value, type);
    bool assigned = true;
    if (type == G_TYPE_BOOLEAN) {
        g_value_set_boolean(&value, Property.Value != 0);
    } else if (type == G_TYPE_STRING) {
        g_value_set_string(&value, Property.Text.c_str());
    } else if (G_IS_PARAM_SPEC_ENUM(Spec)) {
        GEnumClass* values = G_PARAM_SPEC_ENUM(Spec)->enum_class;
        const double index = Property.Value;
        // With three choices, 2 is accepted while 3 and -1 are refused. NaN is refused too, since
        // its comparisons are false. A fraction is cut off, so 1.7 picks entry 1.
        assigned = index >= 0 && index < values->n_values;
        if (assigned)
            g_value_set_enum(&value, values->values[static_cast<guint>(index)].value);
    } else {
        // Numbers keep to the property's range; whole numbers are rounded.
        TMediaProperty range;
        assigned = NumericRange(Spec, range) && std::isfinite(Property.Value);
        if (assigned) {
            // A number outside the range is moved to its edge, not refused: with a range of 0 to
            // 100, 150 becomes 100. Halves round away from zero, so 2.5 becomes 3 for an integer.
            double number = std::clamp(Property.Value, range.Minimum, range.Maximum);
            if (range.Kind == TMediaProperty::Integer)
                number = std::round(number);
            // The 64-bit types are set directly, because their limits may not fit a double
            // exactly; 32-bit integers do, so the general conversion below is enough for them.
            if (type == G_TYPE_INT64)
                g_value_set_int64(&value, Saturated<gint64>(number));
            else if (type == G_TYPE_UINT64)
                g_value_set_uint64(&value, Saturated<guint64>(number));
            else {
                GValue from = G_VALUE_INIT;
                g_value_init(&from, G_TYPE_DOUBLE);
                g_value_set_double(&from, number);
                assigned = g_value_transform(&from, &value) != FALSE;
                g_value_unset(&from);
            }
        }
    }
    if (assigned)
        assigned = g_param_value_validate(Spec, &value) == FALSE; // a value it had to change was out of its range
    if (assigned)
        g_object_set_property(Object, Spec->name, &value);
    g_value_unset(&value);
    return assigned;
}

// Serves elements and pads alike, as both are GstObjects. It keeps no copy of the properties: each
// call reads or writes the live object.
class TObjectPages final : public TMediaPropertyPages
{
public:
    // The pages take a reference of their own and the destructor gives it back; a copy would give
    // it back twice, which is why copying is deleted.
    explicit TObjectPages(GstObject* Object) : FObject(GST_OBJECT(gst_object_ref(Object))) {}
    ~TObjectPages() override { gst_object_unref(FObject); }
    TObjectPages(const TObjectPages&) = delete;
    TObjectPages& operator=(const TObjectPages&) = delete;

    std::string Caption() const override
    {
        gchar* name = gst_object_get_name(FObject);
        std::string caption = name != nullptr ? name : "";
        g_free(name);
        return caption;
    }
    std::vector<TMediaProperty> Properties() const override
    {
        std::vector<TMediaProperty> result;
        guint count = 0;
        // The array belongs to the caller, but the specs in it belong to the class, so only the
        // array is freed.
        GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(FObject), &count);
        for (guint i = 0; i < count; ++i) {
            TMediaProperty property;
            // Editable is tested first so that Describe never reads a property that cannot be
            // read. A property Describe turns down may be half filled and is dropped with this
            // pass of the loop.
            if (Editable(specs[i]) && Describe(G_OBJECT(FObject), specs[i], property))
                result.push_back(std::move(property));
        }
        g_free(specs);
        return result;
    }
    bool Apply(const TMediaProperty& Property) override
    {
        // The name comes from the caller, so the spec is looked up afresh and Editable is tested
        // again; an unknown name gives false.
        GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(FObject), Property.Name.c_str());
        return spec != nullptr && Editable(spec) && Assign(G_OBJECT(FObject), spec, Property);
    }

private:
    GstObject* FObject;
};

// Translates between device controls and page properties. Menus need the most care: the device
// counts their entries from Minimum, the page from 0.
class TControlPages final : public TMediaPropertyPages
{
public:
    explicit TControlPages(TVideoDeviceControls& Controls) : FControls(Controls) {}

    std::string Caption() const override { return "Video4Linux controls"; }
    std::vector<TMediaProperty> Properties() const override
    {
        std::vector<TMediaProperty> result;
        // The list is queried from the device on each call, so a page shows the values of that
        // moment.
        for (const TDeviceControl& control : FControls.Controls()) {
            TMediaProperty property;
            property.Name = control.Name;
            property.Minimum = control.Minimum;
            property.Maximum = control.Maximum;
            property.Value = control.Value;
            if (control.Kind == TDeviceControl::Boolean) {
                property.Kind = TMediaProperty::Boolean;
            } else if (control.Kind == TDeviceControl::Menu) {
                property.Kind = TMediaProperty::Choice;
                property.Choices = control.Items;
                // A menu running from 1 with a current value of 3 shows index 2; Apply adds the
                // minimum back and sends 3.
                property.Value = control.Value - control.Minimum;
            }
            result.push_back(std::move(property));
        }
        return result;
    }
    bool Apply(const TMediaProperty& Property) override
    {
        // Names are the only key here, so of two controls with the same name the first one listed
        // is set.
        for (const TDeviceControl& control : FControls.Controls())
            if (control.Name == Property.Name) {
                // Kind decides how Value is read, so a caller must leave it as Properties gave it:
                // a menu index passed as an Integer would be sent without the minimum added.
                const double value =
                    Property.Kind == TMediaProperty::Choice ? control.Minimum + Property.Value : Property.Value;
                // Unlike an element's number, a value out of range is refused, not moved to the
                // edge. Testing before the rounding also keeps the cast to 32 bits within range.
                if (!std::isfinite(value) || value < control.Minimum || value > control.Maximum)
                    return false;
                return FControls.SetControl(control.Id, static_cast<int32_t>(std::lround(value)));
            }
        return false;
    }

private:
    TVideoDeviceControls& FControls;
};

} // namespace

std::unique_ptr<TMediaPropertyPages> ElementPropertyPages(GstElement* Element)
{
    return Element != nullptr ? std::make_unique<TObjectPages>(GST_OBJECT(Element)) : nullptr;
}

std::unique_ptr<TMediaPropertyPages> PadPropertyPages(GstPad* Pad)
{
    return Pad != nullptr ? std::make_unique<TObjectPages>(GST_OBJECT(Pad)) : nullptr;
}

std::unique_ptr<TMediaPropertyPages> ControlPropertyPages(TVideoDeviceControls& Controls)
{
    return std::make_unique<TControlPages>(Controls);
}

} // namespace qm::media
