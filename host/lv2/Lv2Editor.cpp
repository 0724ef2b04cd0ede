#include "host/common/EditorMessageLoop.h"  // first: it sets up the framework's X11 declarations

#include "host/lv2/Lv2Editor.h"

#include "editor/DesktopScale.h"
#include "host/common/EditorWindow.h"
#include "host/lv2/Lv2Instance.h"

#include <lv2/options/options.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <dlfcn.h>
#include <limits>

namespace selvane::lv2
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// How many device pixels the host's toolkit gives each of its own: a GTK 3
// host (jalv.gtk3, through suil) counts an embedded window's size in its
// units, so on a desktop scaled by 2 it makes room for twice the size the
// window has, and then shrinks the window to half of that room.
int hostToolkitScale()
{
    int scale = 1;
    if (auto* gdk = dlopen ("libgdk-3.so.0", RTLD_LAZY | RTLD_NOLOAD))
    {
        using GetDisplay = void* (*) ();
        using GetMonitor = void* (*) (void*, int);
        using GetScale = int (*) (void*);
        auto* getDisplay = reinterpret_cast<GetDisplay> (dlsym (gdk, "gdk_display_get_default"));
        auto* getMonitor = reinterpret_cast<GetMonitor> (dlsym (gdk, "gdk_display_get_monitor"));
        auto* getScale = reinterpret_cast<GetScale> (dlsym (gdk, "gdk_monitor_get_scale_factor"));
        if (getDisplay != nullptr && getMonitor != nullptr && getScale != nullptr)
            if (auto* display = getDisplay())
                if (auto* monitor = getMonitor (display, 0))
                    scale = std::max (1, getScale (monitor));
        dlclose (gdk);
    }
    return scale;
}

// While one lives, X errors on the framework's connection are ignored: a host
// may destroy the window it gave before it lets the editor go, and the
// editor's own windows are gone with it.
class IgnoredXErrors
{
public:
    IgnoredXErrors() : previous (juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; })) {}

    ~IgnoredXErrors()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
        x11->xSetErrorHandler (previous);
    }

private:
    XErrorHandler previous;
};

// A plain X window of ours between the host's window and the editor's. Its
// size hints say the editor's size in the host toolkit's units, which the
// host reads as the room to make, and it keeps the editor's size in device
// pixels when the host resizes it to that room counted in its own units.
class FrameWindow
{
public:
    FrameWindow (::Window parent, juce::Point<int> sizeIn) : size (sizeIn)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XSetWindowAttributes attributes {};
        attributes.background_pixel = 0;
        window = x11->xCreateWindow (display(), parent, 0, 0, (unsigned) size.x, (unsigned) size.y, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWBackPixel, &attributes);
        publishSize (hostToolkitScale());
        x11->xMapWindow (display(), window);
    }

    ~FrameWindow()
    {
        const IgnoredXErrors ignored;
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        juce::X11Symbols::getInstance()->xDestroyWindow (display(), window);
    }

    ::Window handle() const { return window; }

    // The editor's size in device pixels; what the host should make room for.
    void setSize (juce::Point<int> newSize, const LV2UI_Resize* resize)
    {
        size = newSize;
        const int toolkitScale = hostToolkitScale();
        publishSize (toolkitScale);
        keepSize();
        if (resize != nullptr && resize->ui_resize != nullptr)
            resize->ui_resize (resize->handle, size.x / toolkitScale, size.y / toolkitScale);
    }

    // Undoes a resize of the host's.
    void keepSize()
    {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        auto* x11 = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        x11->xGetGeometry (display(), window, &root, &x, &y, &width, &height, &border, &depth);
        if ((int) width != size.x || (int) height != size.y)
            x11->xResizeWindow (display(), window, (unsigned) size.x, (unsigned) size.y);
    }

private:
    static ::Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }

    void publishSize (int toolkitScale)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        if (auto* hints = x11->xAllocSizeHints())
        {
            hints->flags = PBaseSize | PMinSize | PMaxSize;
            hints->base_width = hints->min_width = hints->max_width = size.x / toolkitScale;
            hints->base_height = hints->min_height = hints->max_height = size.y / toolkitScale;
            const juce::XWindowSystemUtilities::ScopedXLock xLock;
            x11->xSetWMNormalHints (display(), window, hints);
            x11->xFree (hints);
        }
    }

    ::Window window = 0;
    juce::Point<int> size;
};

std::optional<float> scaleFactorOption (const LV2_Options_Option* options, const Urids& urids)
{
    if (const auto value = optionNumber (options, urids.uiScaleFactor, urids))
        return (float) *value;
    return {};
}
} // namespace

//==============================================================================
// The editor at 620 x 305 times the scale, in device pixels, whatever the
// host's toolkit counts in.
class Lv2Ui::Editor final : public client::EditorWindow
{
public:
    Editor (Lv2Instance& instanceIn, void* parentWindow, LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn,
            const LV2UI_Resize* resizeIn, const LV2UI_Touch* touchIn, std::optional<float> hostScale)
        : EditorWindow (instanceIn.getProcessor().createEditorIfNeeded()),
          instance (instanceIn),
          write (writeIn),
          controller (controllerIn),
          resize (resizeIn),
          touch (touchIn)
    {
        if (! hasEditor())
            return;
        setScale (hostScale.value_or (desktop::scale()));
        // A host whose toolkit counts in units of several device pixels gets
        // the editor inside a frame window that speaks its units.
        if (hostToolkitScale() > 1)
            frame = std::make_unique<FrameWindow> ((::Window) (juce::pointer_sized_uint) parentWindow,
                                                   juce::Point<int> { getWidth(), getHeight() });
        addToDesktop (0, frame != nullptr ? (void*) (juce::pointer_sized_uint) frame->handle() : parentWindow);
        setVisible (true);
        tellHostTheSize();
    }

    ~Editor() override
    {
        const IgnoredXErrors ignored;
        removeFromDesktop();
        frame.reset();
    }

    void* widget() const { return frame != nullptr ? (void*) (juce::pointer_sized_uint) frame->handle() : getWindowHandle(); }

    void rescale (float newScale)
    {
        if (! std::isfinite (newScale) || newScale <= 0.0f)
            return;
        setScale (newScale);
        tellHostTheSize();
    }

    void idle()
    {
        if (frame != nullptr)
            frame->keepSize();
        tellHostOfChanges();
    }

    // What the host says its ports hold.
    void portEvent (uint32_t portIndex, uint32_t bytes, uint32_t format, const void* buffer)
    {
        const auto index = (int) portIndex - port::firstParameter;
        if (format == 0 && bytes == sizeof (float) && buffer != nullptr && isParameterIndex (index))
            hostValues[(size_t) index] = *static_cast<const float*> (buffer);
    }

private:
    void tellHostTheSize()
    {
        if (frame != nullptr)
            frame->setSize ({ getWidth(), getHeight() }, resize);
        else if (resize != nullptr && resize->ui_resize != nullptr)
            resize->ui_resize (resize->handle, getWidth(), getHeight());
    }

    // Changes made inside the plug-in go to the host's ports, each inside its
    // gesture where the host follows touches. A value the host's port already
    // holds is not written again (a "Mode" change re-announces "DelayTime"
    // unchanged), so a write of the host's own that has not reached the
    // plug-in yet is never overwritten by it.
    void tellHostOfChanges()
    {
        for (int index = 0; index < numParameters; ++index)
        {
            const auto change = instance.pendingChanges().take (index);
            const auto portIndex = (uint32_t) (port::firstParameter + index);
            if (change.gestureBegin && touch != nullptr)
                touch->touch (touch->handle, portIndex, true);
            if (change.value)
            {
                const float value = instance.getProcessor().getParameter (index);
                if (value != hostValues[(size_t) index])
                {
                    hostValues[(size_t) index] = value;
                    write (controller, portIndex, sizeof (float), 0, &value);
                }
            }
            if (change.gestureEnd && touch != nullptr)
                touch->touch (touch->handle, portIndex, false);
        }
    }

    Lv2Instance& instance;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* resize;
    const LV2UI_Touch* touch;
    std::unique_ptr<FrameWindow> frame;
    std::array<float, numParameters> hostValues = [] {
        std::array<float, numParameters> unknown;
        unknown.fill (std::numeric_limits<float>::quiet_NaN());
        return unknown;
    }();
};

// The framework's GUI support and its messages on the host's UI thread, for
// as long as the UI lives: outlives the editor's window.
struct Lv2Ui::Loop
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    client::EditorMessageLoop messages;
};

Lv2Ui::Lv2Ui (const LV2_URID_Map* map) : urids (map), loop (std::make_unique<Loop>()) {}

Lv2Ui::~Lv2Ui() { editor.reset(); }

std::unique_ptr<Lv2Ui> Lv2Ui::create (Lv2Instance& instance, void* parentWindow, LV2UI_Write_Function write,
                                      LV2UI_Controller controller, const LV2_Feature* const* features)
{
    std::unique_ptr<Lv2Ui> ui (new Lv2Ui (featureData<const LV2_URID_Map*> (features, LV2_URID__map)));
    const auto scale = scaleFactorOption (featureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options), ui->urids);
    ui->editor = std::make_unique<Editor> (instance, parentWindow, write, controller,
                                           featureData<const LV2UI_Resize*> (features, LV2_UI__resize),
                                           featureData<const LV2UI_Touch*> (features, LV2_UI__touch), scale);
    if (! ui->editor->hasEditor())
        return nullptr;
    return ui;
}

void* Lv2Ui::widget() const { return editor->widget(); }

void Lv2Ui::idle()
{
    loop->messages.dispatch();
    editor->idle();
}

void Lv2Ui::portEvent (uint32_t portIndex, uint32_t bytes, uint32_t format, const void* buffer)
{
    editor->portEvent (portIndex, bytes, format, buffer);
}

uint32_t Lv2Ui::getOptions (LV2_Options_Option* options)
{
    uint32_t status = LV2_OPTIONS_SUCCESS;
    for (auto* option = options; option != nullptr && option->key != 0; ++option)
    {
        if (option->key != urids.uiScaleFactor || urids.atomFloat == 0)
        {
            status |= LV2_OPTIONS_ERR_BAD_KEY;
            continue;
        }
        reportedScale = editor->getScale();
        option->size = sizeof (float);
        option->type = urids.atomFloat;
        option->value = &reportedScale;
    }
    return status;
}

uint32_t Lv2Ui::setOptions (const LV2_Options_Option* options)
{
    if (const auto scale = scaleFactorOption (options, urids))
        editor->rescale (*scale);
    return LV2_OPTIONS_SUCCESS;
}
} // namespace selvane::lv2
