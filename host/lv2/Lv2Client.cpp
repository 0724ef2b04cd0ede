// The LV2 client's C glue: the descriptors hosts find in Selvane.lv2's
// library (lv2_descriptor, lv2ui_descriptor) and every call of the LV2
// interface handed to the instance it is for (Lv2Instance.h) or to its editor
// (Lv2Editor.h). The bundle's Turtle is written by Lv2Turtle.cpp from the
// same tables. Nothing here decides anything.

#include "host/lv2/Lv2Editor.h"
#include "host/lv2/Lv2Instance.h"

#include <lv2/instance-access/instance-access.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
using namespace selvane::lv2;

// The framework's GUI support for as long as an instance lives.
struct PluginHandle
{
    // Declared before `instance`, so the framework is initialised before the instance is built and
    // shut down only after the instance is destroyed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<Lv2Instance> instance;
};

// The handle is always a PluginHandle made by instantiate below, which hands the host one only
// when its instance exists and is valid.
Lv2Instance& instanceOf (LV2_Handle handle) { return *static_cast<PluginHandle*> (handle)->instance; }

// Save and restore go to the instance; a host that passes no store or retrieve function gets
// LV2_STATE_ERR_UNKNOWN instead of a call through null.
const LV2_State_Interface stateInterface {
    [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle, uint32_t, const LV2_Feature* const*) {
        return store != nullptr ? instanceOf (handle).save (store, stateHandle) : LV2_STATE_ERR_UNKNOWN;
    },
    [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle, uint32_t,
        const LV2_Feature* const*) {
        return retrieve != nullptr ? instanceOf (handle).restore (retrieve, stateHandle) : LV2_STATE_ERR_UNKNOWN;
    },
};

// Fields in the order LV2_Descriptor lays them out: URI, instantiate, connect_port, activate, run,
// deactivate, cleanup, extension_data.
const LV2_Descriptor pluginDescriptor {
    pluginUri.c_str(),
    [] (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle {
        // A NaN, infinite, zero or negative rate is refused before anything is built, so the
        // instance only ever sees a positive, finite rate.
        if (! std::isfinite (rate) || rate <= 0.0)
            return nullptr;
        auto handle = std::make_unique<PluginHandle>();
        handle->instance = std::make_unique<Lv2Instance> (rate, features);
        // An invalid instance is destroyed with its handle when the unique_ptr goes out of scope,
        // and the host gets null.
        return handle->instance->valid() ? handle.release() : nullptr;
    },
    [] (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle).connect (port, data); },
    [] (LV2_Handle handle) { instanceOf (handle).activate(); },
    [] (LV2_Handle handle, uint32_t frames) { instanceOf (handle).run (frames); },
    [] (LV2_Handle handle) { instanceOf (handle).deactivate(); },
    [] (LV2_Handle handle) { delete static_cast<PluginHandle*> (handle); },
    [] (const char* uri) -> const void* {
        // The state interface is the only extension offered; a null or other URI gets null.
        return uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
    },
};

//==============================================================================
Lv2Ui& uiOf (LV2UI_Handle handle) { return *static_cast<Lv2Ui*> (handle); }

const LV2UI_Idle_Interface idleInterface {
    [] (LV2UI_Handle handle) -> int {
        // Runs the framework's pending messages on the host's thread, then reports changes;
        // returning 0 tells the host the UI is still open.
        uiOf (handle).idle();
        return 0;
    },
};

const LV2_Options_Interface uiOptionsInterface {
    [] (LV2_Handle handle, LV2_Options_Option* options) { return uiOf (handle).getOptions (options); },
    [] (LV2_Handle handle, const LV2_Options_Option* options) { return uiOf (handle).setOptions (options); },
};

const LV2UI_Descriptor uiDescriptor {
    uiUri.c_str(),
    [] (const LV2UI_Descriptor*, const char* uri, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
        LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle {
        // Instance access hands over the plug-in's own LV2_Handle, which here is the PluginHandle,
        // so the editor works on the same Lv2Instance directly.
        auto* plugin = featureData<PluginHandle*> (features, LV2_INSTANCE_ACCESS_URI);
        auto* parent = featureData<void*> (features, LV2_UI__parent);
        // A missing parent, write function, widget slot or instance access, or a UI asked for
        // another plug-in's URI, refuses the UI.
        if (plugin == nullptr || parent == nullptr || write == nullptr || widget == nullptr || uri == nullptr
            || pluginUri != uri)
            return nullptr;
        auto ui = Lv2Ui::create (*plugin->instance, parent, write, controller, features);
        // Null when the processor makes no editor.
        if (ui == nullptr)
            return nullptr;
        *widget = ui->widget();
        // The host owns the UI from here and frees it through cleanup.
        return ui.release();
    },
    [] (LV2UI_Handle handle) { delete static_cast<Lv2Ui*> (handle); },
    // The editor follows the processor itself; the host's port events say
    // what the host holds.
    [] (LV2UI_Handle handle, uint32_t portIndex, uint32_t size, uint32_t format, const void* buffer) {
        // Only records what the host's port holds; the editor takes its own values from the
        // processor.
        uiOf (handle).portEvent (portIndex, size, format, buffer);
    },
    [] (const char* uri) -> const void* {
        if (uri == nullptr)
            return nullptr;
        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;
        if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
            return &uiOptionsInterface;
        return nullptr;
    },
};
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // One plug-in in the library: index 0 is it, and any higher index returns null, which ends the
    // host's enumeration.
    return index == 0 ? &pluginDescriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // Likewise one UI, at index 0.
    return index == 0 ? &uiDescriptor : nullptr;
}
