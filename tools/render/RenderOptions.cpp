/*
 * Turns the render tool's command line into a RenderOptions record, and builds the help, parameter
 * and preset texts it prints. parseRenderOptions walks the arguments once. Help and listing flags
 * end the walk at once, any "--name" option takes the next argument as its value, and anything
 * else is kept as a file name. A --set is checked for form when it is met. Delay times are checked
 * again after the walk, against the mode a --set Mode fixed wherever it stood. Each error stops
 * the parse, fills error and failure, and returns the partly filled options.
 */
#include "tools/render/RenderOptions.h"

#include "FactoryPresets.h"
#include "dsp/ParameterTable.h"
#include "dsp/ParameterUnits.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace
{
// Accepts only text that strtod consumes whole and that gives a finite, non-overflowing value.
// "1.5" gives 1.5, while "", "1.5x", "1e999" (ERANGE), "nan" and "inf" give nothing.
std::optional<double> parseNumber (const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // errno is cleared first because strtod sets it only on a range error, so an earlier call's
    // value would otherwise linger.
    errno = 0;
    const double value = std::strtod (text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// Whole numbers only: "4" and "4.0" give 4, "4.5" gives nothing. The bound of 1e9 keeps the cast
// to int within range.
std::optional<int> parseWholeNumber (const std::string& text)
{
    const auto value = parseNumber (text);
    if (! value || *value != std::floor (*value) || std::fabs (*value) > 1.0e9)
        return std::nullopt;
    return (int) *value;
}

std::optional<int> parameterIndexNamed (const std::string& name)
{
    // Compares names without regard to case, so "delaytime" and "DelayTime" give the same index.
    // The first match in table order wins.
    for (int i = 0; i < selvane::numParameters; ++i)
        if (strcasecmp (name.c_str(), selvane::parameterTable[(size_t) i].name) == 0)
            return i;
    return std::nullopt;
}

// Joins the names in table order with ", ", for the message about an unknown --set name.
std::string parameterNameList()
{
    std::string list;
    for (const auto& info : selvane::parameterTable)
        list += (list.empty() ? "" : ", ") + std::string (info.name);
    return list;
}
} // namespace

// Writes each default with %g, so 0.5 prints as "0.5" and 120.0 as "120". snprintf truncates a
// line longer than the 96-byte buffer rather than writing past it.
std::string parameterListing()
{
    std::string listing;
    char line[96];
    for (const auto& info : selvane::parameterTable)
    {
        std::snprintf (line, sizeof (line), "%s %g\n", info.name, (double) info.defaultValue);
        listing += line;
    }
    return listing;
}

std::string presetListing()
{
    std::string listing;
    for (const auto& preset : selvane::factoryPresets)
        listing += std::string (preset.name) + ": " + preset.description + "\n";
    return listing;
}

std::string renderUsage()
{
    // The feedback ceiling quoted in the help comes from the table's control maximum, cut to a
    // whole number, so the text follows the table.
    const auto loopGainTop = std::to_string ((int) selvane::parameterTable[selvane::kDelayFeedback].control.maximum);
    return "usage: selvane-render [options] INPUT.wav OUTPUT.wav\n"
           "       selvane-render --demo [options] OUTPUT.wav\n"
           "\n"
           "Runs audio through the Selvane echo exactly as a host would. INPUT.wav holds one or two\n"
           "channels (16/24/32-bit integer or 32-bit float) at 8000 to 768000 Hz; the output keeps\n"
           "its rate.\n"
           "\n"
           "options:\n"
           "  --set NAME=VALUE    set a parameter (repeatable). NAME is a parameter's name in any case\n"
           "                      (see --list-parameters); VALUE a normalised value 0..1 or a value\n"
           "                      with its unit:\n"
           "                        DelayTime=375ms, DelayTime=1.2s (in the mode whose range holds it:\n"
           "                        the mode in force if it can, else short, mid or long),\n"
           "                        DelayTime=1/8d (a note: switches to the synced mode),\n"
           "                        Mode=short|mid|long|sync, DelayFeedback=60% (up to " + loopGainTop + "%),\n"
           "                        PingPong=100%, Balance=25%, DryWet=30%, HighCut=5kHz,\n"
           "                        LowCut=120Hz, Gain=-6dB\n"
           "                      The mode is set first, then the delay time, then the rest; a mode\n"
           "                      set with --set holds, and a delay time must fit it. A parameter\n"
           "                      set twice takes the last value.\n"
           "  --preset NAME|FILE  start from a factory preset (see --list-presets) or a preset file\n"
           "                      (after --state, before --set)\n"
           "  --block N           host block size in samples (default 512); the output is the same\n"
           "                      for every block size\n"
           "  --rate HZ           sample rate of the demo phrase, 8000 to 768000 (default 48000;\n"
           "                      --demo only)\n"
           "  --tail SECONDS      render exactly this long after the input ends\n"
           "  --max-tail SECONDS  without --tail, the tail runs until the output stays below -90 dBFS\n"
           "                      for a whole delay period, and at most this long (default 30)\n"
           "                      A tail cut while the echoes still sound fades out over its last\n"
           "                      20 ms, with a note on stderr.\n"
           "  --channels 1|2      output layout: 1 mono in/out, 2 stereo out (default: the input's;\n"
           "                      a stereo input is mixed down for 1)\n"
           "  --bits 16|24|32f    output sample format (default 32f, 32-bit float)\n"
           "  --bpm N             host tempo for the synced mode (default 120)\n"
           "  --timesig N/D       host time signature (default 4/4)\n"
           "  --state FILE        load a saved state first (a host's binary block or the bare XML)\n"
           "  --save-state FILE   write the state the render ended with, as a host's binary block\n"
           "  --no-preroll        accepted for older scripts; the output is the same as without it\n"
           "                      (a fresh instance starts with its delay and controls settled)\n"
           "  --demo              render a short built-in phrase instead of an input file\n"
           "  --list-parameters   list the parameters' names and default values, one per line\n"
           "  --list-presets      list the factory presets\n"
           "  --help              show this text\n"
           "\n"
           "A failed render leaves no output file behind (nor a state file), and says why in one\n"
           "line on stderr.\n"
           "\n"
           "Exit status:\n"
           "  0  rendered\n"
           "  1  an unforeseen failure\n"
           "  2  the command line is not understood (an unknown option or parameter, a value in the\n"
           "     wrong form, missing file names)\n"
           "  3  a value beyond its range: a parameter's, a delay time beyond its mode's, an option's\n"
           "  4  the input cannot be rendered (missing, not a WAV file, more than 2 channels, a rate\n"
           "     outside 8000 to 768000 Hz)\n"
           "  5  a state file or preset cannot be read\n"
           "  6  an output file cannot be written (a missing folder, a full disk, the input's name)\n";
}

// Stops at the first error with error and failure set. On success error stays empty and failure
// none. Help and both listings return as soon as they are met and ignore what follows, so "--help
// --bogus" shows the help.
ParseResult parseRenderOptions (const std::vector<std::string>& args)
{
    ParseResult result;
    auto& options = result.options;
    std::vector<std::string> positional;
    bool rateGiven = false, tailLimitGiven = false;

    // Records the failure in result and returns a copy of it, so a caller can write "return fail
    // (...)". numberIn calls it only to leave the error in result, and its caller then returns
    // result.
    auto fail = [&result] (Failure failure, std::string message) {
        result.error = std::move (message);
        result.failure = failure;
        return result;
    };

    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        // Takes the next argument by advancing the loop index, so the value is not seen again as
        // an option or a file name. Gives nothing when the option is last.
        auto needValue = [&] () -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        if (arg == "--help" || arg == "-h")
        {
            options.showHelp = true;
            return result;
        }
        if (arg == "--list-parameters")
        {
            options.listParameters = true;
            return result;
        }
        if (arg == "--list-presets")
        {
            options.listPresets = true;
            return result;
        }
        if (arg == "--no-preroll")  // a fresh start is a settled one now: nothing to leave out
            continue;
        if (arg == "--demo")
        {
            options.demo = true;
            continue;
        }
        // Only arguments longer than two characters that start with "--" are options. A bare "--"
        // or a single-dash argument is kept as a file name.
        if (arg.size() > 2 && arg.compare (0, 2, "--") == 0)
        {
            // The value is taken before the name is matched, so an unknown option standing last is
            // reported as needing a value.
            const auto value = needValue();
            if (! value)
                return fail (Failure::usage, "option " + arg + " needs a value");
            // A number in its range: not a number is not understood, a number beyond the range is out of it.
            auto numberIn = [&] (double lowest, double highest, const std::string& wants) -> std::optional<double> {
                // On failure the error is left in result and nothing is returned, and each caller
                // then returns result as it stands. For example, "--tail abc" is usage and "--tail
                // 5000" is outOfRange.
                const auto number = parseNumber (*value);
                if (! number)
                    fail (Failure::usage, arg + " wants " + wants + ", got '" + *value + "'");
                else if (*number < lowest || *number > highest)
                    fail (Failure::outOfRange, arg + " wants " + wants + ", got '" + *value + "'");
                else
                    return number;
                return std::nullopt;
            };

            if (arg == "--set")
            {
                // Splits at the first '=', so the value may itself hold '='. An empty name fails
                // the table lookup.
                const auto equals = value->find ('=');
                if (equals == std::string::npos)
                    return fail (Failure::usage, "--set wants NAME=VALUE, got '" + *value + "'");
                const auto name = value->substr (0, equals);
                const auto index = parameterIndexNamed (name);
                if (! index)
                    return fail (Failure::usage, "unknown parameter '" + name + "' (known: " + parameterNameList() + ")");
                // The form now; a delay time against the mode once every --set is known.
                const auto text = value->substr (equals + 1);
                const auto parsed = selvane::parseParameterValue (*index, text, -1);
                if (! parsed.error.empty())
                    return fail (parsed.outOfRange ? Failure::outOfRange : Failure::usage, parsed.error);
                // A later --set Mode overwrites heldMode, so the last one given holds. The index
                // comes from delayModeFor on the parsed normalised value.
                if (*index == selvane::kMode)
                    options.heldMode = selvane::delayModeFor (parsed.normalised);
                // Keeps the text as written, not the parsed value. The renderer applies it later
                // in its own order.
                options.parameterSettings.emplace_back (*index, text);
            }
            else if (arg == "--block")
            {
                // The range is checked before wholeness, so "0.5" is outOfRange (below 1) while
                // "2.5" is a usage error.
                const auto n = numberIn (1.0, 1048576.0, "a whole number of samples from 1 to 1048576");
                if (! n)
                    return result;
                if (*n != std::floor (*n))
                    return fail (Failure::usage, "--block wants a whole number of samples from 1 to 1048576, got '" + *value + "'");
                options.blockSize = (int) *n;
            }
            else if (arg == "--rate")
            {
                // rateGiven is recorded even without --demo, so that the check after the loop can
                // refuse it.
                const auto hz = numberIn (lowestSampleRate, highestSampleRate, "a sample rate from 8000 to 768000 Hz");
                if (! hz)
                    return result;
                options.demoRate = *hz;
                rateGiven = true;
            }
            else if (arg == "--tail")
            {
                const auto seconds = numberIn (0.0, 3600.0, "seconds from 0 to 3600");
                if (! seconds)
                    return result;
                options.tailSeconds = *seconds;
            }
            else if (arg == "--max-tail")
            {
                // The lowest value is 0.001, not 0, so the automatic tail always has a limit above
                // zero.
                const auto seconds = numberIn (0.001, 3600.0, "seconds above 0, up to 3600");
                if (! seconds)
                    return result;
                options.tailLimitSeconds = *seconds;
                tailLimitGiven = true;
            }
            else if (arg == "--channels")
            {
                // Only the exact texts "1" and "2" pass. "3" or "1.0" parse as numbers and so are
                // outOfRange, while "two" is usage.
                if (*value != "1" && *value != "2")
                    return fail (parseNumber (*value) ? Failure::outOfRange : Failure::usage, "--channels wants 1 or 2, got '" + *value + "'");
                options.channels = std::stoi (*value);
            }
            else if (arg == "--bits")
            {
                // "32" and "32f" both mean 32-bit float. A number such as "8" is outOfRange, other
                // text is usage.
                if (*value == "16" || *value == "24")
                    options.bits = std::stoi (*value);
                else if (*value == "32f" || *value == "32")
                    options.bits = 32;
                else
                    return fail (parseNumber (*value) ? Failure::outOfRange : Failure::usage, "--bits wants 16, 24 or 32f, got '" + *value + "'");
            }
            else if (arg == "--bpm")
            {
                // The tiny lowest value shuts out zero and negative tempos and lets any positive
                // tempo up to 1000 pass.
                const auto bpm = numberIn (1.0e-9, 1000.0, "a tempo above 0 and up to 1000");
                if (! bpm)
                    return result;
                options.bpm = *bpm;
            }
            else if (arg == "--timesig")
            {
                const auto slash = value->find ('/');
                // Both halves must be whole numbers: "6/8" gives 6 and 8. "4" (no slash) and
                // "4/4.5" are usage, while "0/4" and "4/128" are outOfRange.
                const auto num = slash == std::string::npos ? std::nullopt : parseWholeNumber (value->substr (0, slash));
                const auto den = slash == std::string::npos ? std::nullopt : parseWholeNumber (value->substr (slash + 1));
                if (! num || ! den)
                    return fail (Failure::usage, "--timesig wants N/D such as 4/4 or 6/8, got '" + *value + "'");
                if (*num < 1 || *num > 64 || *den < 1 || *den > 64)
                    return fail (Failure::outOfRange, "--timesig wants N/D with each from 1 to 64, got '" + *value + "'");
                options.timeSigNumerator = *num;
                options.timeSigDenominator = *den;
            }
            else if (arg == "--state")
                options.statePath = *value;
            else if (arg == "--preset")
                options.preset = *value;
            else if (arg == "--save-state")
                options.saveStatePath = *value;
            else
                return fail (Failure::usage, "unknown option " + arg + " (see --help)");
            // Each recognised option ends here, so only arguments that are not options reach
            // positional.
            continue;
        }
        positional.push_back (arg);
    }

    // A delay time in seconds lands in the mode a --set Mode holds, wherever
    // that --set stands; without one, in the mode that can hold it.
    for (const auto& [index, text] : options.parameterSettings)
    {
        // Only delay times are checked again. With a held mode the time must fit that mode's
        // range. Without one the check is the first pass's, where any mode may take it.
        if (index != selvane::kDelayTime)
            continue;
        const auto parsed = options.heldMode
                              ? selvane::parseParameterValue (index, text, *options.heldMode, selvane::DelayModeChoice::held)
                              : selvane::parseParameterValue (index, text, -1);
        if (! parsed.error.empty())
            return fail (parsed.outOfRange ? Failure::outOfRange : Failure::usage, parsed.error);
    }

    // tailSeconds is set only by --tail, so giving both options is refused whatever their order.
    if (tailLimitGiven && options.tailSeconds)
        return fail (Failure::usage, "--tail renders a fixed tail, --max-tail limits the automatic one: give one of them");

    // File names are judged only after every option is read, so they may stand anywhere among the
    // options.
    if (options.demo)
    {
        if (positional.size() != 1)
            return fail (Failure::usage, "--demo takes exactly one file name, the output (see --help)");
        options.outputPath = positional[0];
    }
    else
    {
        // The flag decides, not demoRate's value, so even "--rate 48000" without --demo fails.
        if (rateGiven)
            return fail (Failure::usage, "--rate applies only to --demo; a rendered file keeps its own rate");
        if (positional.size() != 2)
            return fail (Failure::usage, "expected INPUT.wav OUTPUT.wav (see --help)");
        options.inputPath = positional[0];
        options.outputPath = positional[1];
    }
    return result;
}
