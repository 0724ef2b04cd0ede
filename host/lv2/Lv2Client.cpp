// The LV2 client: the framework's adapter, from a copy made at configure time
// with the patch host/lv2/Lv2Client.cmake applies (hosts read every parameter's
// value; the host's own change is not echoed, what the processor announces in
// response is; a manifest that validates; the factory bank as presets).
//
// This file takes the place of the framework's own LV2 translation unit.

namespace juce
{
class OutputStream;
} // namespace juce

namespace selvane
{
// Writes the manifest's presets (below): the adapter's manifest writer calls it.
void writeFactoryPresets (juce::OutputStream& os);
} // namespace selvane

#include "PluginIdentity.h"  // the manifest's version and licence
#include "juce_lv2_client/juce_LV2_Client.cpp"

#include "FactoryPresets.h"
#include "dsp/EchoEngine.h"
#include "dsp/ParameterTable.h"
#include "state/StateDocument.h"

namespace selvane
{
// A number as Turtle reads a decimal: always with a point.
static juce::String turtleDecimal (float value)
{
    auto text = juce::String::formatted ("%.7g", (double) value);
    if (! text.containsAnyOf (".eE"))
        text << ".0";
    return text;
}

static juce::String turtleString (const char* text)
{
    return juce::String (text).replace ("\\", "\\\\").replace ("\"", "\\\"");
}

// The nine values an engine takes from a preset's document.
static std::array<float, numParameters> presetValues (const char* document)
{
    EchoEngine engine;
    const auto block = state::wrap (document);
    if (const auto assignments = state::read (block.data(), block.size()))
        for (const auto& assignment : *assignments)
            if (assignment.target == state::Assignment::Target::parameter)
                engine.setParameter (assignment.parameter, assignment.value);

    std::array<float, numParameters> values;
    for (int index = 0; index < numParameters; ++index)
        values[(size_t) index] = engine.getParameter (index);
    return values;
}

// The manifest's presets: one per factory preset, setting each parameter's
// port to the value the engine takes from the preset's document.
void writeFactoryPresets (juce::OutputStream& os)
{
    for (const auto& preset : factoryPresets)
    {
        const auto values = presetValues (preset.document);

        os << "<" JucePlugin_LV2URI "#preset-" << preset.symbol << ">\n"
              "\ta pset:Preset ;\n"
              "\tlv2:appliesTo <" JucePlugin_LV2URI "> ;\n"
              "\trdfs:label \"" << turtleString (preset.name) << "\" ;\n"
              "\trdfs:comment \"" << turtleString (preset.description) << "\" ;\n"
              "\tlv2:port ";
        for (int index = 0; index < numParameters; ++index)
            os << (index == 0 ? "" : " ,\n\t\t") << "[ lv2:symbol \"" << parameterTable[(size_t) index].name
               << "\" ; pset:value " << turtleDecimal (values[(size_t) index]) << " ]";
        os << " .\n\n";
    }
}
} // namespace selvane
