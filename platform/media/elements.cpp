/*
 * Lists the leaf elements of a pipeline and builds property dialogs that edit a live element.
 * WalkLeaves takes a snapshot of a bin's children, then recurses through them in the order they
 * were added; LeafElements and FindElementByName both rest on that walk. Offered decides which
 * properties can be edited, and the same list decides which decoder settings are stored.
 * CreatePropertyDialog builds one editor per offered property it can handle, and each editor
 * writes into the element as soon as its value changes. The dialog holds a reference to the
 * element for as long as it exists.
 */
#include "platform/media/elements.h"

#include <gst/gst.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace media {

namespace {

// Calls `visit` on each leaf under `bin` in order until it returns false.
// A bin's children are kept in reverse order of addition: walked from the
// oldest, as they were added.
bool WalkLeaves(GstElement* bin, const std::function<bool(GstElement*)>& visit)
{
    // The children are copied, each with its own reference, under the bin's lock. Visiting and
    // recursing then run unlocked, and a child removed meanwhile stays valid until its unref.
    std::vector<GstElement*> children;
    GST_OBJECT_LOCK(bin);
    for (GList* l = GST_BIN_CHILDREN(GST_BIN(bin)); l; l = l->next)
        children.push_back(GST_ELEMENT(gst_object_ref(l->data)));
    GST_OBJECT_UNLOCK(bin);
    bool goOn = true;
    // Iterating in reverse gives the oldest child first. After a visit returns false, the
    // remaining children are only unreferenced.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (goOn) goOn = GST_IS_BIN(*it) ? WalkLeaves(*it, visit) : visit(*it);
        gst_object_unref(*it);
    }
    return goOn;
}

// GStreamer's base classes (GstObject, GstElement, GstBaseSink,
// GstVideoDecoder...) are abstract; the elements' own classes are not.
bool Offered(const GParamSpec* spec)
{
    // A property that cannot be both read and written, or that can only be set at construction,
    // cannot be edited on an existing element.
    if (!(spec->flags & G_PARAM_READABLE) || !(spec->flags & G_PARAM_WRITABLE)) return false;
    if (spec->flags & G_PARAM_CONSTRUCT_ONLY) return false;
    return !G_TYPE_IS_ABSTRACT(spec->owner_type);
}

QString ElementName(GstElement* element)
{
    g_autofree gchar* name = gst_object_get_name(GST_OBJECT(element));
    return QString::fromUtf8(name);
}

QString Metadata(GstElement* element, const char* key)
{
    return QString::fromUtf8(gst_element_class_get_metadata(GST_ELEMENT_GET_CLASS(element), key));
}

QString Title(GstElement* element)
{
    const QString title = Metadata(element, GST_ELEMENT_METADATA_LONGNAME);
    return title.isEmpty() ? ElementName(element) : title;
}

bool Known(GstElement* element)
{
    // The class metadata is split on slashes. For example, "Codec/Decoder/Video" splits into three
    // parts and matches "Decoder".
    static const QStringList kKinds = {QStringLiteral("Source"), QStringLiteral("Demuxer"), QStringLiteral("Parser"),
                                       QStringLiteral("Decoder"), QStringLiteral("Sink")};
    const QStringList klass = Metadata(element, GST_ELEMENT_METADATA_KLASS).split(QLatin1Char('/'));
    return std::any_of(kKinds.begin(), kKinds.end(), [&klass](const QString& k) { return klass.contains(k); });
}

}  // namespace

// A null bin gives an empty list, and an element that is not a bin is listed alone.
std::vector<GraphElement> LeafElements(GstElement* bin)
{
    std::vector<GraphElement> out;
    if (!bin) return out;
    // The lambda always returns true, so the walk visits every leaf.
    auto add = [&out](GstElement* e) {
        out.push_back({ElementName(e), Title(e), OffersPropertyPages(e), IsAudioRenderer(e), Known(e)});
        return true;
    };
    if (GST_IS_BIN(bin))
        WalkLeaves(bin, add);
    else
        add(bin);
    return out;
}

GstElement* FindElementByName(GstElement* bin, const QString& name)
{
    // The result is the first match in walk order, and it carries a new reference that the caller
    // must release. The result is null when nothing matches or when `bin` is not a bin.
    if (!bin || !GST_IS_BIN(bin)) return nullptr;
    GstElement* found = nullptr;
    WalkLeaves(bin, [&](GstElement* e) {
        if (ElementName(e) != name) return true;
        found = GST_ELEMENT(gst_object_ref(e));
        return false;
    });
    return found;
}

std::vector<GParamSpec*> OfferedProperties(GstElement* element)
{
    std::vector<GParamSpec*> offered;
    guint count = 0;
    // g_autofree frees only the array. The param specs belong to the class, so the returned
    // pointers are not released here.
    g_autofree GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
    for (guint i = 0; i < count; ++i) {
        if (Offered(specs[i])) offered.push_back(specs[i]);
    }
    return offered;
}

bool OffersPropertyPages(GstElement* element) { return !OfferedProperties(element).empty(); }

bool IsAudioRenderer(GstElement* element)
{
    // An audio renderer has no source pads and at least one sink pad, and a sink pad's current
    // caps start with audio/x-raw. Before caps are negotiated no pad has current caps, so the
    // answer is false.
    if (element->numsrcpads > 0 || element->numsinkpads == 0) return false;
    bool raw = false;
    GST_OBJECT_LOCK(element);
    for (GList* l = element->sinkpads; l && !raw; l = l->next) {
        GstCaps* caps = gst_pad_get_current_caps(GST_PAD(l->data));
        if (!caps) continue;
        const GstStructure* s = gst_caps_get_size(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
        raw = s && gst_structure_has_name(s, "audio/x-raw");
        gst_caps_unref(caps);
    }
    GST_OBJECT_UNLOCK(element);
    return raw;
}

namespace {

// The dialog keeps its element alive while it shows it.
class PropertyDialog : public QDialog {
public:
    // The reference taken here is released in the destructor, so the editors' element stays alive
    // while the dialog exists.
    PropertyDialog(GstElement* element, QWidget* owner)
        : QDialog(owner), element_(GST_ELEMENT(gst_object_ref(element)))
    {
    }
    ~PropertyDialog() override { gst_object_unref(element_); }
    GstElement* element() const { return element_; }

private:
    GstElement* element_;
};

void SetProperty(GstElement* element, const char* name, const GValue* value)
{
    g_object_set_property(G_OBJECT(element), name, value);
}

// One editor for `spec`, wired to write its value to the element; null for
// a type there is no editor for.
QWidget* EditorFor(GstElement* element, GParamSpec* spec, QWidget* parent)
{
    const char* name = g_param_spec_get_name(spec);
    GValue value = G_VALUE_INIT;
    g_value_init(&value, spec->value_type);
    // The current value only seeds the editor's first state and is unset before returning.
    g_object_get_property(G_OBJECT(element), name, &value);
    QWidget* editor = nullptr;
    // The editors write through the element's property system, which limits values to the spec.
    auto setNumber = [element, spec, name = QByteArray(name)](double number) {
        GValue v = G_VALUE_INIT;
        g_value_init(&v, spec->value_type);
        switch (G_TYPE_FUNDAMENTAL(spec->value_type)) {
        case G_TYPE_INT: g_value_set_int(&v, static_cast<gint>(number)); break;
        case G_TYPE_UINT: g_value_set_uint(&v, static_cast<guint>(number)); break;
        case G_TYPE_LONG: g_value_set_long(&v, static_cast<glong>(number)); break;
        case G_TYPE_ULONG: g_value_set_ulong(&v, static_cast<gulong>(number)); break;
        case G_TYPE_INT64: g_value_set_int64(&v, static_cast<gint64>(number)); break;
        case G_TYPE_UINT64: g_value_set_uint64(&v, static_cast<guint64>(number)); break;
        case G_TYPE_FLOAT: g_value_set_float(&v, static_cast<float>(number)); break;
        default: g_value_set_double(&v, number); break;
        }
        SetProperty(element, name.constData(), &v);
        g_value_unset(&v);
    };
    auto numberEditor = [&](double low, double high, double now, int decimals) {
        auto* box = new QDoubleSpinBox(parent);
        box->setDecimals(decimals);
        box->setRange(low, high);
        box->setValue(now);
        // With keyboard tracking off, the value is written once editing finishes rather than on
        // each keystroke.
        box->setKeyboardTracking(false);
        QObject::connect(box, &QDoubleSpinBox::valueChanged, box, setNumber);
        return box;
    };

    switch (G_TYPE_FUNDAMENTAL(spec->value_type)) {
    case G_TYPE_BOOLEAN: {
        auto* box = new QCheckBox(parent);
        box->setChecked(g_value_get_boolean(&value));
        QObject::connect(box, &QCheckBox::toggled, box, [element, n = QByteArray(name)](bool on) {
            GValue v = G_VALUE_INIT;
            g_value_init(&v, G_TYPE_BOOLEAN);
            g_value_set_boolean(&v, on);
            SetProperty(element, n.constData(), &v);
            g_value_unset(&v);
        });
        editor = box;
        break;
    }
    case G_TYPE_INT: {
        auto* s = G_PARAM_SPEC_INT(spec);
        auto* box = new QSpinBox(parent);
        // A QSpinBox holds only int, which fits this spec's range exactly. The wider integer types
        // below use a QDoubleSpinBox with no decimals.
        box->setRange(s->minimum, s->maximum);
        box->setValue(g_value_get_int(&value));
        box->setKeyboardTracking(false);
        QObject::connect(box, &QSpinBox::valueChanged, box, [setNumber](int v) { setNumber(v); });
        editor = box;
        break;
    }
    case G_TYPE_UINT: {
        auto* s = G_PARAM_SPEC_UINT(spec);
        editor = numberEditor(s->minimum, s->maximum, g_value_get_uint(&value), 0);
        break;
    }
    case G_TYPE_LONG: {
        auto* s = G_PARAM_SPEC_LONG(spec);
        editor = numberEditor(s->minimum, s->maximum, g_value_get_long(&value), 0);
        break;
    }
    case G_TYPE_ULONG: {
        auto* s = G_PARAM_SPEC_ULONG(spec);
        editor = numberEditor(s->minimum, s->maximum, g_value_get_ulong(&value), 0);
        break;
    }
    case G_TYPE_INT64: {
        auto* s = G_PARAM_SPEC_INT64(spec);
        editor = numberEditor(s->minimum, s->maximum, g_value_get_int64(&value), 0);
        break;
    }
    case G_TYPE_UINT64: {
        auto* s = G_PARAM_SPEC_UINT64(spec);
        editor = numberEditor(s->minimum, s->maximum, g_value_get_uint64(&value), 0);
        break;
    }
    case G_TYPE_FLOAT: {
        auto* s = G_PARAM_SPEC_FLOAT(spec);
        // Float and double properties are shown with three decimals.
        editor = numberEditor(s->minimum, s->maximum, g_value_get_float(&value), 3);
        break;
    }
    case G_TYPE_DOUBLE: {
        auto* s = G_PARAM_SPEC_DOUBLE(spec);
        editor = numberEditor(s->minimum, s->maximum, g_value_get_double(&value), 3);
        break;
    }
    case G_TYPE_STRING: {
        auto* line = new QLineEdit(QString::fromUtf8(g_value_get_string(&value)), parent);
        // A text property is written only when editing finishes, as the line's UTF-8 text.
        QObject::connect(line, &QLineEdit::editingFinished, line, [element, line, n = QByteArray(name)] {
            GValue v = G_VALUE_INIT;
            g_value_init(&v, G_TYPE_STRING);
            g_value_set_string(&v, line->text().toUtf8().constData());
            SetProperty(element, n.constData(), &v);
            g_value_unset(&v);
        });
        editor = line;
        break;
    }
    case G_TYPE_ENUM: {
        auto* box = new QComboBox(parent);
        GEnumClass* klass = G_PARAM_SPEC_ENUM(spec)->enum_class;
        for (guint i = 0; i < klass->n_values; ++i) {
            // Each item's data holds the enum value that is written back, and the item that
            // matches the current value is selected.
            box->addItem(QString::fromUtf8(klass->values[i].value_nick), klass->values[i].value);
            if (klass->values[i].value == g_value_get_enum(&value)) box->setCurrentIndex(static_cast<int>(i));
        }
        QObject::connect(box, &QComboBox::currentIndexChanged, box,
                         [element, box, type = spec->value_type, n = QByteArray(name)] {
                             GValue v = G_VALUE_INIT;
                             g_value_init(&v, type);
                             g_value_set_enum(&v, box->currentData().toInt());
                             SetProperty(element, n.constData(), &v);
                             g_value_unset(&v);
                         });
        editor = box;
        break;
    }
    case G_TYPE_FLAGS: {
        auto* group = new QWidget(parent);
        auto* column = new QVBoxLayout(group);
        column->setContentsMargins(0, 0, 0, 0);
        GFlagsClass* klass = G_PARAM_SPEC_FLAGS(spec)->flags_class;
        const guint now = g_value_get_flags(&value);
        for (guint i = 0; i < klass->n_values; ++i) {
            const guint bit = klass->values[i].value;
            // A zero value has no bit to toggle, so it gets no box.
            if (bit == 0) continue;
            auto* box = new QCheckBox(QString::fromUtf8(klass->values[i].value_nick), group);
            // A box is checked only when all of its bits are set.
            box->setChecked((now & bit) == bit);
            QObject::connect(box, &QCheckBox::toggled, box,
                             [element, bit, type = spec->value_type, n = QByteArray(name)](bool on) {
                                 GValue v = G_VALUE_INIT;
                                 g_value_init(&v, type);
                                 // The current flags are read from the element again on each
                                 // toggle, so changes made through other boxes are kept. For
                                 // example, flags 0b101 with the 0b100 box unchecked become 0b001.
                                 g_object_get_property(G_OBJECT(element), n.constData(), &v);
                                 const guint flags = g_value_get_flags(&v);
                                 g_value_set_flags(&v, on ? (flags | bit) : (flags & ~bit));
                                 SetProperty(element, n.constData(), &v);
                                 g_value_unset(&v);
                             });
            column->addWidget(box);
        }
        editor = group;
        break;
    }
    default: break;
    }
    g_value_unset(&value);
    if (editor) {
        // The object name is the property name, and the tooltip is the spec's blurb.
        editor->setObjectName(QString::fromUtf8(name));
        editor->setToolTip(QString::fromUtf8(g_param_spec_get_blurb(spec)));
    }
    return editor;
}

}  // namespace

std::unique_ptr<QDialog> CreatePropertyDialog(GstElement* element, QWidget* owner)
{
    // The function returns null for a null element or for one with no offered properties.
    if (!element || !OffersPropertyPages(element)) return nullptr;
    auto dialog = std::make_unique<PropertyDialog>(element, owner);
    dialog->setWindowTitle(Title(element));
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    for (GParamSpec* spec : OfferedProperties(element)) {
        // Properties of a type with no editor get no row.
        if (QWidget* editor = EditorFor(dialog->element(), spec, page))
            form->addRow(QString::fromUtf8(g_param_spec_get_name(spec)), editor);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
    // Close rejects the dialog; no button accepts it.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    dialog->resize(420, 360);
    return dialog;
}

}  // namespace media
