/*
 * Implements the ACF entry points an AAX host calls on the library, plus collection objects that
 * record what GetEffectDescriptions describes. ACFRegisterPlugin builds a PluginDefinition and
 * lets the description code fill it through NewDescriptor, NewComponentDescriptor and
 * AddComponent. It hands the definition to the host only if that succeeds. EffectDescriptor and
 * ComponentDescriptor copy each call into plain records, which end up by value in
 * PluginDefinition::effects. Every export runs its body through guarded.
 */
#include "host/aax/AcfExports.h"

#include "host/aax/AaxEffect.h"

#include <stdexcept>

namespace selvane::aax
{
namespace
{
// Set by ACFStartup, cleared by ACFShutdown, and read through startedHost.
IACFUnknown* hostInterface = nullptr;

class ComponentDescriptor : public AAX_IComponentDescriptor
{
public:
    // record is owned by the EffectDescriptor that created this descriptor, in its pending list.
    explicit ComponentDescriptor (PluginDefinition::Component& recordIn) : record (recordIn) {}

    // Each field call only appends a label to record.fields. The field index is ignored, so call
    // order is the only order kept.
    AAX_Result AddAudioIn (AAX_CFieldIndex) override { return add ("audio in"); }
    AAX_Result AddAudioOut (AAX_CFieldIndex) override { return add ("audio out"); }
    AAX_Result AddAudioBufferLength (AAX_CFieldIndex) override { return add ("buffer length"); }
    AAX_Result AddDataInPort (AAX_CFieldIndex, uint32_t) override { return add ("data in"); }
    AAX_Result AddMIDINode (AAX_CFieldIndex, AAX_EMIDINodeType, const char* name, uint32_t) override
    {
        // The node's name joins the label, so a node named "Main" is recorded as "midi in Main".
        return add (std::string ("midi in ") + name);
    }
    AAX_Result AddPrivateData (AAX_CFieldIndex, int32_t) override { return add ("private data"); }

    AAX_IPropertyMap* NewPropertyMap() override
    {
        // Each call makes a new map that writes into the same record and replaces the earlier map
        // object; properties the earlier map added stay in record.
        propertyMap = std::make_unique<PropertyMap> (record);
        return propertyMap.get();
    }

    // Only the procedure is stored; the property map passed here is not read, so properties count
    // only when added through NewPropertyMap.
    AAX_Result AddProcessProc_Native (AAX_CProcessProc proc, AAX_IPropertyMap*) override
    {
        record.process = proc;
        return AAX_SUCCESS;
    }

private:
    struct PropertyMap : AAX_IPropertyMap
    {
        explicit PropertyMap (PluginDefinition::Component& c) : component (c) {}
        AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) override
        {
            // A property added twice keeps the later value.
            component.properties[property] = value;
            return AAX_SUCCESS;
        }
        PluginDefinition::Component& component;
    };

    AAX_Result add (std::string field)
    {
        record.fields.push_back (std::move (field));
        return AAX_SUCCESS;
    }

    PluginDefinition::Component& record;
    std::unique_ptr<PropertyMap> propertyMap;
};

class EffectDescriptor : public AAX_IEffectDescriptor
{
public:
    AAX_IComponentDescriptor* NewComponentDescriptor() override
    {
        // The record and its descriptor are pushed together, so one index finds both in
        // AddComponent.
        pending.push_back (std::make_unique<PluginDefinition::Component>());
        components.push_back (std::make_unique<ComponentDescriptor> (*pending.back()));
        return components.back().get();
    }

    AAX_Result AddComponent (AAX_IComponentDescriptor* component) override
    {
        // Finds the descriptor by address and copies its record as it stands now, so fields added
        // to it afterwards do not reach the effect. A descriptor not made here gives
        // AAX_ERROR_NULL_OBJECT.
        for (size_t i = 0; i < components.size(); ++i)
            if (components[i].get() == component)
            {
                effect.components.push_back (*pending[i]);
                return AAX_SUCCESS;
            }
        return AAX_ERROR_NULL_OBJECT;
    }

    AAX_Result AddName (const char* name) override
    {
        effect.names.emplace_back (name);
        return AAX_SUCCESS;
    }

    AAX_Result AddCategory (uint32_t category) override
    {
        // Categories accumulate as bits: adding 1 and then 4 leaves 5.
        effect.category |= category;
        return AAX_SUCCESS;
    }

    AAX_Result AddProcPtr (void* procPtr, AAX_CProcPtrID procId) override
    {
        // A repeated proc ID replaces the earlier pointer.
        effect.procPtrs[procId] = procPtr;
        return AAX_SUCCESS;
    }

    PluginDefinition::Effect effect;

private:
    std::vector<std::unique_ptr<PluginDefinition::Component>> pending;
    std::vector<std::unique_ptr<ComponentDescriptor>> components;
};

// Every ACF export answers "unexpected" if anything throws.
template <typename Body>
ACFRESULT guarded (Body&& body) noexcept
{
    // The body's own result, including error codes, passes through unchanged; only an exception is
    // replaced.
    try
    {
        return body();
    }
    catch (...)
    {
        return ACF_E_UNEXPECTED;
    }
}
} // namespace

IACFUnknown* startedHost() { return hostInterface; }

AAX_IEffectDescriptor* PluginDefinition::NewDescriptor()
{
    // The collection owns each descriptor it hands out, so those pointers stay valid as long as
    // the collection does.
    descriptors.push_back (std::make_unique<EffectDescriptor>());
    return descriptors.back().get();
}

AAX_Result PluginDefinition::AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor)
{
    // Only descriptors made by NewDescriptor pass the cast. The effect is copied by value, so
    // later calls on its descriptor change nothing stored. A repeated effect ID replaces the
    // earlier entry.
    auto* effect = dynamic_cast<EffectDescriptor*> (descriptor);
    if (effectId == nullptr || effect == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    effects[effectId] = effect->effect;
    return AAX_SUCCESS;
}

AAX_Result PluginDefinition::SetManufacturerName (const char* name)
{
    manufacturer = name;
    return AAX_SUCCESS;
}

AAX_Result PluginDefinition::AddPackageName (const char* name)
{
    packageNames.emplace_back (name);
    return AAX_SUCCESS;
}

AAX_Result PluginDefinition::SetPackageVersion (uint32_t version)
{
    packageVersion = version;
    return AAX_SUCCESS;
}
} // namespace selvane::aax

using selvane::aax::guarded;

extern "C"
{
ACFRESULT ACFRegisterPlugin (IACFUnknown*, IACFPluginDefinition** definition)
{
    // A null out-pointer is refused before anything is built.
    return guarded ([definition] {
        if (definition == nullptr)
            return ACF_E_POINTER;
        auto collection = std::make_unique<selvane::aax::PluginDefinition>();
        // On failure the unique_ptr destroys the collection and the host's pointer is left
        // untouched; ownership passes to the host only on success.
        if (GetEffectDescriptions (collection.get()) != AAX_SUCCESS)
            return ACF_E_UNEXPECTED;
        *definition = collection.release();
        return ACF_OK;
    });
}

// Selvane registers no components or class factories beyond its plug-in.
ACFRESULT ACFRegisterComponent (IACFUnknown*, acfUInt32, IACFPluginDefinition** definition)
{
    // For every index the answer is OK with a null definition.
    return guarded ([definition] {
        if (definition != nullptr)
            *definition = nullptr;
        return ACF_OK;
    });
}

ACFRESULT ACFGetClassFactory (IACFUnknown*, const acfUID&, const acfUID&, void** factory)
{
    // For any class and interface ID the factory comes back null with ACF_E_CLASSNOTREG.
    return guarded ([factory] {
        if (factory != nullptr)
            *factory = nullptr;
        return ACF_E_CLASSNOTREG;
    });
}

ACFRESULT ACFCanUnloadNow (IACFUnknown*)
{
    // Answers ACF_FALSE while any EffectParameters or EffectGUI is alive and ACF_OK only at zero.
    return guarded ([] { return selvane::aax::liveObjects.load() == 0 ? ACF_OK : ACF_FALSE; });
}

ACFRESULT ACFStartup (IACFUnknown* host)
{
    return guarded ([host] {
        selvane::aax::hostInterface = host;
        return ACF_OK;
    });
}

ACFRESULT ACFShutdown (IACFUnknown*)
{
    return guarded ([] {
        selvane::aax::hostInterface = nullptr;
        return ACF_OK;
    });
}

ACFRESULT ACFGetSDKVersion (acfUInt64* version)
{
    return guarded ([version] {
        // Version v and revision r are packed as (v << 32) | r, so the revision must fit in 32
        // bits to keep the halves apart.
        if (version == nullptr)
            return ACF_E_POINTER;
        *version = (aaxSdkVersion << 32) | aaxSdkRevision;
        return ACF_OK;
    });
}
}
