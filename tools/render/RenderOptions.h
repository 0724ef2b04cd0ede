#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What went wrong, each kind with an exit status of its own (listed by --help).
enum class Failure
{
    none = 0,
    other = 1,          // nothing a user can mend: the processor refused to run
    usage = 2,          // the command line is not understood
    outOfRange = 3,     // a value understood but beyond its range (or its mode's)
    input = 4,          // the input file cannot be rendered
    stateOrPreset = 5,  // a state file or preset cannot be read
    output = 6          // an output file cannot be written
};

// The sample rates the renderer takes, for the demo phrase and for input files.
constexpr double lowestSampleRate = 8000.0;
constexpr double highestSampleRate = 768000.0;

// The automatic tail ends once the echoes have died away, or at this limit.
constexpr double defaultTailLimitSeconds = 30.0;

// Command line of selvane-render.
struct RenderOptions
{
    bool showHelp = false;
    bool listParameters = false;
    bool listPresets = false;
    std::string preset;                                    // a factory preset's name, or a preset file
    bool demo = false;
    std::string inputPath, outputPath;
    std::vector<std::pair<int, std::string>> parameterSettings;  // index and value as written, in the order given
    std::optional<int> heldMode;                           // the mode a --set Mode gave: delay times must fit it
    int blockSize = 512;
    double demoRate = 48000.0;
    std::optional<double> tailSeconds;                     // none: until the echoes have died away
    double tailLimitSeconds = defaultTailLimitSeconds;     // where the automatic tail stops at the latest
    std::optional<int> channels;                           // output layout, 1 or 2
    int bits = 32;                                         // 16, 24 or 32 (float)
    double bpm = 120.0;
    int timeSigNumerator = 4, timeSigDenominator = 4;
    std::string statePath, saveStatePath;
};

struct ParseResult
{
    RenderOptions options;
    std::string error;                 // empty when the command line was understood
    Failure failure = Failure::none;   // the kind of error
};

ParseResult parseRenderOptions (const std::vector<std::string>& args);

std::string renderUsage();

// One line per parameter, in index order: its name and its default value.
std::string parameterListing();

// One line per factory preset: its name and what it is for.
std::string presetListing();
