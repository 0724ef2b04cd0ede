/*
 * Maps the URIs the LV2 client reads to URIDs once, and gives its parts shared readers for the
 * host's features, options and number atoms. `featureData` finds a feature's data in the host's
 * null-terminated list. `Urids` holds the mapped IDs, all left at 0 when the host offers no map.
 * `numberIn` and `optionNumber` read Float, Double, Int and Long values as double by comparing
 * types against those IDs, so they need a `Urids` built from the same map the host used.
 */
#pragma once

#include "PluginIdentity.h"
#include "dsp/ParameterTable.h"
#include "host/lv2/Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

// What the LV2 client's parts share: the URIs it reads, mapped once, and the
// readers of the host's features, options and numbers.
namespace selvane::lv2
{
inline const std::string pluginUri = identity::lv2Uri;
inline const std::string uiUri = pluginUri + uiUriSuffix;
inline const std::string stateKey = pluginUri + stateKeySuffix;

// The data of the host's feature `uri`, or nothing.
template <typename Data>
Data featureData (const LV2_Feature* const* features, const char* uri)
{
    // A null list finds nothing; the scan stops at the list's null terminator, and the first
    // feature with a matching URI wins.
    if (features != nullptr)
        for (auto* const* feature = features; *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, uri) == 0)
                return static_cast<Data> ((*feature)->data);
    // Returning nullptr means `Data` must be a pointer type.
    return nullptr;
}


// The URIs the plug-in reads, mapped once; all 0 without urid:map.
struct Urids
{
    explicit Urids (const LV2_URID_Map* map)
    {
        // With no map every ID stays 0 and `mapped()` reports false.
        if (map == nullptr)
            return;
        const auto get = [map] (const char* uri) { return map->map (map->handle, uri); };
        atomBlank = get (LV2_ATOM__Blank);
        atomDouble = get (LV2_ATOM__Double);
        atomFloat = get (LV2_ATOM__Float);
        atomInt = get (LV2_ATOM__Int);
        atomLong = get (LV2_ATOM__Long);
        atomObject = get (LV2_ATOM__Object);
        atomSequence = get (LV2_ATOM__Sequence);
        atomString = get (LV2_ATOM__String);
        atomUrid = get (LV2_ATOM__URID);
        maxBlockLength = get (LV2_BUF_SIZE__maxBlockLength);
        nominalBlockLength = get (LV2_BUF_SIZE__nominalBlockLength);
        midiEvent = get (LV2_MIDI__MidiEvent);
        patchSet = get (LV2_PATCH__Set);
        patchProperty = get (LV2_PATCH__property);
        patchValue = get (LV2_PATCH__value);
        timePosition = get (LV2_TIME__Position);
        timeBeatsPerMinute = get (LV2_TIME__beatsPerMinute);
        timeBeatsPerBar = get (LV2_TIME__beatsPerBar);
        timeBeatUnit = get (LV2_TIME__beatUnit);
        timeSpeed = get (LV2_TIME__speed);
        uiScaleFactor = get (LV2_UI__scaleFactor);
        state = get (stateKey.c_str());
        // Each parameter's property URI is the plug-in URI, a colon and the parameter's name from
        // `parameterTable`: a name "DelayTime" maps pluginUri + ":DelayTime". Array slots follow
        // the table's indices.
        for (int index = 0; index < numParameters; ++index)
            parameterProperties[(size_t) index] = get ((pluginUri + ":" + parameterTable[(size_t) index].name).c_str());
    }

    // Only `atomSequence` is checked, so a map that gives 0 for that one URI counts as no map at
    // all.
    bool mapped() const { return atomSequence != 0; }

    LV2_URID atomBlank = 0, atomDouble = 0, atomFloat = 0, atomInt = 0, atomLong = 0, atomObject = 0,
             atomSequence = 0, atomString = 0, atomUrid = 0, maxBlockLength = 0, nominalBlockLength = 0,
             midiEvent = 0, patchSet = 0, patchProperty = 0, patchValue = 0, timePosition = 0,
             timeBeatsPerMinute = 0, timeBeatsPerBar = 0, timeBeatUnit = 0, timeSpeed = 0, uiScaleFactor = 0,
             state = 0;
    // The parameters as the patch properties of earlier sessions.
    std::array<LV2_URID, numParameters> parameterProperties {};
};

inline std::optional<double> numberIn (const LV2_Atom* atom, const Urids& urids)
{
    // Type 0 is no atom. With unmapped URIDs, any other type matches no branch below and the
    // result is empty.
    if (atom == nullptr || atom->type == 0)
        return {};
    const void* body = LV2_ATOM_BODY_CONST (atom);
    // Each size check keeps the read within the atom's body; a body shorter than its type yields
    // nothing.
    if (atom->type == urids.atomFloat && atom->size >= sizeof (float))
        return *static_cast<const float*> (body);
    if (atom->type == urids.atomDouble && atom->size >= sizeof (double))
        return *static_cast<const double*> (body);
    if (atom->type == urids.atomInt && atom->size >= sizeof (int32_t))
        return *static_cast<const int32_t*> (body);
    // A Long beyond 2^53 loses precision as a double.
    if (atom->type == urids.atomLong && atom->size >= sizeof (int64_t))
        return (double) *static_cast<const int64_t*> (body);
    return {};
}

inline std::optional<double> optionNumber (const LV2_Options_Option* options, LV2_URID key, const Urids& urids)
{
    // Key 0 is an unmapped URID, which no option can answer.
    if (options == nullptr || key == 0)
        return {};
    // The host's options array ends with an entry whose key is 0.
    for (auto* option = options; option->key != 0; ++option)
    {
        // A matching key whose type or size fits no branch falls through, so a later entry with
        // the same key can still answer.
        if (option->key != key || option->value == nullptr)
            continue;
        if (option->type == urids.atomFloat && option->size >= sizeof (float))
            return *static_cast<const float*> (option->value);
        if (option->type == urids.atomDouble && option->size >= sizeof (double))
            return *static_cast<const double*> (option->value);
        if (option->type == urids.atomInt && option->size >= sizeof (int32_t))
            return *static_cast<const int32_t*> (option->value);
        if (option->type == urids.atomLong && option->size >= sizeof (int64_t))
            return (double) *static_cast<const int64_t*> (option->value);
    }
    return {};
}

} // namespace selvane::lv2
