// Writes the LV2 bundle's Turtle: manifest.ttl (the plug-in, its UI and the
// factory presets), dsp.ttl (ports and features) and ui.ttl, from the
// parameter table, the identity file and the factory bank.
//   selvane-lv2-turtle BUNDLE_DIR BINARY_FILE_NAME
//
// The port indices and symbols are what hosts keep in their sessions: the
// audio ports, the atom ports "in" and "out", "latency", "freeWheeling",
// "enabled", then one control port per parameter, its symbol the parameter's
// name. Everything but audio is connection-optional, so a host that connects
// only audio runs the plug-in; the only feature asked for is urid:map, and
// even that is optional.

#include "host/lv2/Lv2Ports.h"

#include "FactoryPresets.h"
#include "PluginIdentity.h"
#include "dsp/EchoEngine.h"
#include "dsp/ParameterTable.h"
#include "state/StateDocument.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
using namespace selvane;
using namespace selvane::lv2;

// Every subject in the three files is built on this URI; ports' groups, presets and the UI hang
// off it with suffixes.
const std::string uri = identity::lv2Uri;

// A number as Turtle reads a decimal: always with a point.
std::string decimal (double value)
{
    char text[32];
    // %.7g keeps up to seven significant digits and prints whole values without a point. Example:
    // 0.5 gives "0.5", 1 gives "1.0", and 1e-08 keeps its exponent and gets no suffix.
    std::snprintf (text, sizeof (text), "%.7g", value);
    std::string result (text);
    if (result.find_first_of (".eE") == std::string::npos)
        result += ".0";
    return result;
}

std::string quoted (const std::string& text)
{
    // Only backslashes and double quotes are escaped, and every other character is copied
    // unchanged. Example: a"b becomes "a\"b".
    std::string result = "\"";
    for (const char c : text)
    {
        if (c == '\\' || c == '"')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

// All three files start with the full set of prefixes, so each parses on its own; Turtle allows
// prefixes a file never uses.
const char* prefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
    "\n";

//==============================================================================
// The nine values an engine takes from a preset's document.
std::array<float, numParameters> presetValues (const char* document)
{
    // The document is wrapped and read as the plug-in reads its own state. Parameter assignments
    // go to a fresh engine, and every other target is ignored. Values are read back from the
    // engine, so a parameter the document leaves out keeps the engine's starting value, and a
    // document that fails to read gives every parameter its starting value.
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

std::string manifest (const std::string& binary)
{
    std::ostringstream os;
    // The plug-in and its UI share one binary. rdfs:seeAlso points hosts to dsp.ttl and ui.ttl,
    // which main() writes beside this file.
    os << prefixes
       << "<" << uri << ">\n"
          "\ta lv2:Plugin , lv2:DelayPlugin ;\n"
          "\tlv2:binary <" << binary << "> ;\n"
          "\trdfs:seeAlso <dsp.ttl> .\n\n"
          "<" << uri << uiUriSuffix << ">\n"
          "\ta ui:X11UI ;\n"
          "\tlv2:binary <" << binary << "> ;\n"
          "\trdfs:seeAlso <ui.ttl> .\n\n";

    // One preset per factory preset, setting each parameter's port to the
    // value the engine takes from the preset's document.
    for (const auto& preset : factoryPresets)
    {
        const auto values = presetValues (preset.document);
        // A preset's subject is the plug-in URI followed by #preset- and its symbol, so two
        // presets with the same symbol would merge into one subject.
        os << "<" << uri << "#preset-" << preset.symbol << ">\n"
              "\ta pset:Preset ;\n"
              "\tlv2:appliesTo <" << uri << "> ;\n"
              "\trdfs:label " << quoted (preset.name) << " ;\n"
              "\trdfs:comment " << quoted (preset.description) << " ;\n"
              "\tlv2:port ";
        // Ports are named by symbol, the parameter's name as dsp.ttl declares it. A separator goes
        // before every entry but the first.
        for (int index = 0; index < numParameters; ++index)
            os << (index == 0 ? "" : " ,\n\t\t") << "[ lv2:symbol \"" << parameterTable[(size_t) index].name
               << "\" ; pset:value " << decimal (values[(size_t) index]) << " ]";
        os << " .\n\n";
    }
    return os.str();
}

//==============================================================================
// Names a generic host shows at some of a parameter's values. Every list
// holds a value between 0 and 1: GStreamer turns a port whose points are all
// whole numbers into a choice of those alone (and its first one the default).
struct ScalePoint
{
    float value;
    const char* label;
};

std::vector<ScalePoint> scalePointsFor (int index)
{
    // The index is a parameter index from the table, not a port index.
    switch (index)
    {
        case kMode:
            // The mode's points are the values the mode buttons set, one for each mode.
            return { { modeButtonValues[modeShort], "Short" }, { modeButtonValues[modeMedium], "Mid" },
                     { modeButtonValues[modeLong], "Long" }, { modeButtonValues[modeSync], "Sync" } };
        case kBalance:  return { { 0.0f, "L" }, { 0.5f, "C" }, { 1.0f, "R" } };
        case kPingPong: return { { 0.0f, "Direct" }, { 0.5f, "Half" }, { 1.0f, "Ping Pong" } };
        case kDryWet:   return { { 0.0f, "Dry" }, { 0.5f, "Equal" }, { 1.0f, "Wet" } };
        // normalisedFromControl places the label where 0.0 of the gain's control range falls on
        // the 0..1 port.
        case kGain:     return { { (float) normalisedFromControl (0.0, parameterTable[kGain].control), "0 dB" } };
        default:        return {};
    }
}

void writeAudioPort (std::ostream& os, int index, bool isInput, int channel)
{
    // The channel picks pg:left or pg:right, which places the port in its stereo group; the
    // symbols number channels from 1, giving audio_in_1, audio_in_2 and so on.
    const char* side = channel == 0 ? "left" : "right";
    os << "[\n"
          "\t\ta lv2:" << (isInput ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
          "\t\tlv2:index " << index << " ;\n"
          "\t\tlv2:symbol \"" << (isInput ? "audio_in_" : "audio_out_") << channel + 1 << "\" ;\n"
          "\t\tlv2:name \"" << (isInput ? "Audio In " : "Audio Out ") << channel + 1 << "\" ;\n"
          "\t\tpg:group <" << uri << (isInput ? ":input_group_1" : ":output_group_1") << "> ;\n"
          "\t\tlv2:designation pg:" << side << " ;\n"
          "\t]";
}

void writeParameterPort (std::ostream& os, int index)
{
    const auto& info = parameterTable[(size_t) index];
    // Every parameter port spans 0..1 with the table's default, the same range heldByHost clamps
    // port readings to. Its index is offset by firstParameter, so it matches connect() in the
    // instance.
    os << "[\n"
          "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
          "\t\tlv2:index " << port::firstParameter + index << " ;\n"
          "\t\tlv2:symbol \"" << info.name << "\" ;\n"
          "\t\tlv2:name \"" << info.name << "\" ;\n"
          "\t\tlv2:default " << decimal (info.defaultValue) << " ;\n"
          "\t\tlv2:minimum 0.0 ;\n"
          "\t\tlv2:maximum 1.0 ;\n"
          "\t\tlv2:portProperty lv2:connectionOptional" << (index == kMode ? " , lv2:enumeration" : "") << " ;\n";
    const auto points = scalePointsFor (index);
    // Parameters without points get no scalePoint line at all.
    if (! points.empty())
    {
        os << "\t\tlv2:scalePoint ";
        for (size_t i = 0; i < points.size(); ++i)
            os << (i == 0 ? "" : " , ") << "[ rdfs:label " << quoted (points[i].label) << " ; rdf:value "
               << decimal (points[i].value) << " ]";
        os << " ;\n";
    }
    os << "\t]";
}

std::string dsp()
{
    std::ostringstream os;
    // The port groups are declared before the plug-in that refers to them. The plug-in lists only
    // optional features and supported options, so a host offering none of them can still load it.
    os << prefixes
       << "<" << uri << ":input_group_1>\n"
          "\ta pg:InputGroup , pg:StereoGroup ;\n"
          "\tlv2:name \"Input\" ;\n"
          "\tlv2:symbol \"input_group_1\" .\n\n"
          "<" << uri << ":output_group_1>\n"
          "\ta pg:OutputGroup , pg:StereoGroup ;\n"
          "\tlv2:name \"Output\" ;\n"
          "\tlv2:symbol \"output_group_1\" .\n\n"
          "<" << uri << ">\n"
          "\ta lv2:Plugin , lv2:DelayPlugin , doap:Project ;\n"
          "\tdoap:name \"" << identity::name << "\" ;\n"
          "\tdoap:description \"" << identity::description << "\" ;\n"
          "\tlv2:minorVersion " << identity::lv2MinorVersion << " ;\n"
          "\tlv2:microVersion " << identity::lv2MicroVersion << " ;\n"
          "\tdoap:license <" << identity::licenceUri << "> ;\n"
          "\tdoap:maintainer [\n"
          "\t\ta foaf:Person ;\n"
          "\t\tfoaf:name \"" << identity::manufacturer << "\" ;\n"
          "\t\tfoaf:homepage <" << identity::website << "> ;\n"
          "\t] ;\n"
          "\tdoap:release [\n"
          "\t\ta doap:Version ;\n"
          "\t\tdoap:revision \"" << identity::version << "\" ;\n"
          "\t] ;\n"
          "\tui:ui <" << uri << uiUriSuffix << "> ;\n"
          "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufs:boundedBlockLength ;\n"
          "\tlv2:extensionData state:interface ;\n"
          "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
          "\tpg:mainInput <" << uri << ":input_group_1> ;\n"
          "\tpg:mainOutput <" << uri << ":output_group_1> ;\n"
          "\tlv2:port ";

    // Each audio port is followed by a separator because the atom, latency, freeWheeling and
    // enabled ports always follow.
    for (int channel = 0; channel < 2; ++channel)
    {
        writeAudioPort (os, port::audioIn + channel, true, channel);
        os << " , ";
    }
    for (int channel = 0; channel < 2; ++channel)
    {
        writeAudioPort (os, port::audioOut + channel, false, channel);
        os << " , ";
    }
    // The input atom port accepts MIDI, time:Position and patch messages, which the instance's
    // takeEvent() handles.
    os << "[\n"
          "\t\ta lv2:InputPort , atom:AtomPort ;\n"
          "\t\tatom:bufferType atom:Sequence ;\n"
          "\t\tatom:supports midi:MidiEvent , time:Position , patch:Message ;\n"
          "\t\tlv2:designation lv2:control ;\n"
          "\t\tlv2:index " << port::control << " ;\n"
          "\t\tlv2:symbol \"in\" ;\n"
          "\t\tlv2:name \"In\" ;\n"
          "\t\tlv2:portProperty lv2:connectionOptional ;\n"
          "\t] , [\n"
          "\t\ta lv2:OutputPort , atom:AtomPort ;\n"
          "\t\tatom:bufferType atom:Sequence ;\n"
          "\t\tlv2:designation lv2:control ;\n"
          "\t\tlv2:index " << port::notify << " ;\n"
          "\t\tlv2:symbol \"out\" ;\n"
          "\t\tlv2:name \"Out\" ;\n"
          "\t\tlv2:portProperty lv2:connectionOptional ;\n"
          "\t] , [\n"
          "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
          "\t\tlv2:designation lv2:latency ;\n"
          "\t\tlv2:index " << port::latency << " ;\n"
          "\t\tlv2:symbol \"latency\" ;\n"
          "\t\tlv2:name \"Latency\" ;\n"
          "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
          "\t\tunits:unit units:frame ;\n"
          "\t] , [\n"
          "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
          "\t\tlv2:designation lv2:freeWheeling ;\n"
          "\t\tlv2:index " << port::freeWheeling << " ;\n"
          "\t\tlv2:symbol \"freeWheeling\" ;\n"
          "\t\tlv2:name \"Free Wheeling\" ;\n"
          "\t\tlv2:default 0.0 ;\n"
          "\t\tlv2:minimum 0.0 ;\n"
          "\t\tlv2:maximum 1.0 ;\n"
          "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
          "\t] , [\n"
          "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
          "\t\tlv2:designation lv2:enabled ;\n"
          "\t\tlv2:index " << port::enabled << " ;\n"
          "\t\tlv2:symbol \"enabled\" ;\n"
          "\t\tlv2:name \"Enabled\" ;\n"
          "\t\tlv2:default 1 ;\n"
          "\t\tlv2:minimum 0 ;\n"
          "\t\tlv2:maximum 1 ;\n"
          // A whole number, not a toggle: GStreamer starts a toggle at false,
          // which would bypass the plug-in.
          "\t\tlv2:portProperty lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
          "\t]";
    // Parameter ports come last, in table order, each after a separator.
    for (int index = 0; index < numParameters; ++index)
    {
        os << " , ";
        writeParameterPort (os, index);
    }
    // The period ends the plug-in's single statement, which began at its subject.
    os << " .\n";
    return os.str();
}

std::string ui()
{
    std::ostringstream os;
    // Instance access is required because the editor is created on the running Lv2Instance itself.
    // Resizing, options and URID mapping are used only when the host offers them.
    os << prefixes
       << "<" << uri << uiUriSuffix << ">\n"
          "\tlv2:requiredFeature ui:parent , ui:idleInterface , <http://lv2plug.in/ns/ext/instance-access> ;\n"
          "\tlv2:optionalFeature ui:resize , ui:noUserResize , opts:options , urid:map ;\n"
          "\tlv2:extensionData ui:idleInterface , opts:interface ;\n"
          "\topts:supportedOption ui:scaleFactor .\n";
    return os.str();
}

bool write (const std::string& folder, const char* name, const std::string& text)
{
    const auto path = folder + "/" + name;
    // Truncating replaces any earlier file of the same name in the bundle.
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << text;
    // The stream is closed before it is checked, so a failure while flushing on close also counts.
    file.close();
    if (! file)
    {
        std::cerr << "selvane-lv2-turtle: cannot write " << path << "\n";
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 means wrong usage, 1 means a file could not be written, and 0 means success.
    if (argc != 3)
    {
        std::cerr << "usage: selvane-lv2-turtle BUNDLE_DIR BINARY_FILE_NAME\n";
        return 2;
    }
    const std::string folder = argv[1];
    // The writes run in order, and && stops at the first failure, leaving the later files
    // unwritten.
    return write (folder, "manifest.ttl", manifest (argv[2])) && write (folder, "dsp.ttl", dsp())
                   && write (folder, "ui.ttl", ui())
               ? 0
               : 1;
}
