// selvane-render: runs a WAV file (or a built-in demo phrase) through the
// real Selvane processor, block by block, exactly as a host would.

#include "tools/render/DemoPhrase.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/WavFiles.h"

#include "FactoryPresets.h"
#include "dsp/ParameterUnits.h"
#include "state/StateDocument.h"
#include "plugin/VelmorAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace
{
constexpr double silenceThresholdDb = -90.0;
constexpr double tailFadeSeconds = 0.02;

struct RenderError
{
    Failure failure;
    std::string message;
};

// The temporary files a render is writing, removed when a signal (Ctrl-C, a
// kill) stops it, as they are when it fails: the handler may only unlink.
namespace interrupted
{
constexpr int maximumFiles = 2;
char paths[maximumFiles][4096];
volatile std::sig_atomic_t used[maximumFiles];

void removeAndStop (int signal)
{
    for (int i = 0; i < maximumFiles; ++i)
        if (used[i] != 0)
            ::unlink (paths[i]);
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

int track (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    for (int i = 0; i < maximumFiles; ++i)
        if (used[i] == 0 && path.size() < sizeof (paths[i]))
        {
            std::memcpy (paths[i], path.c_str(), path.size() + 1);
            used[i] = 1;
            return i;
        }
    return -1;
}

void forget (int slot)
{
    if (slot >= 0)
        used[slot] = 0;
}

void removeOnSignals()
{
    for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
        std::signal (signal, removeAndStop);
}
} // namespace interrupted

// The transport a host would give: playing from the start at a fixed tempo.
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    FixedTempoPlayHead (double bpmIn, int numerator, int denominator) : bpm (bpmIn), signature { numerator, denominator } {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (signature);
        info.setTimeInSamples (samplePosition);
        info.setIsPlaying (true);
        return info;
    }

    void advance (int numSamples) { samplePosition += numSamples; }

private:
    double bpm;
    TimeSignature signature;
    juce::int64 samplePosition = 0;
};

// Writes a file beside its destination and moves it into place only when it
// is complete, so a failed render never leaves half a file behind. The
// temporary file is made at once, so that a folder that cannot take it is
// found before the render starts.
class AtomicFileWriter
{
public:
    AtomicFileWriter (const juce::File& destinationIn, const std::string& nameAsGiven)
        : destination (destinationIn), temporary (destinationIn), name (nameAsGiven)
    {
        // (create() would make the missing folders above it: they are a mistake to report instead)
        if (destination.isDirectory() || ! destination.getParentDirectory().isDirectory() || ! temporary.getFile().create())
            throw RenderError { Failure::output, "cannot write " + name + ": " + whyNotWritable() };
        slot = interrupted::track (temporary.getFile());
    }

    ~AtomicFileWriter() { interrupted::forget (slot); }

    const juce::File& file() const { return temporary.getFile(); }

    void commit()
    {
        if (! temporary.overwriteTargetFileWithTemporary())
            throw RenderError { Failure::output, "cannot write " + name };
        interrupted::forget (slot);
        slot = -1;
    }

private:
    std::string whyNotWritable() const
    {
        const auto folder = destination.getParentDirectory();
        if (! folder.isDirectory())
            return "no folder " + folder.getFullPathName().toStdString();
        if (destination.isDirectory())
            return "it is a folder";
        return "the folder " + folder.getFullPathName().toStdString() + " cannot be written";
    }

    juce::File destination;
    juce::TemporaryFile temporary;
    std::string name;
    int slot = -1;
};

juce::File fileFromArgument (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}

bool isSameFile (const std::string& a, const std::string& b)
{
    std::error_code error;
    if (std::filesystem::exists (b, error) && std::filesystem::equivalent (a, b, error))
        return true;
    return std::filesystem::weakly_canonical (a, error) == std::filesystem::weakly_canonical (b, error);
}

juce::AudioBuffer<float> readInput (const std::string& path, double& sampleRate)
{
    const auto file = fileFromArgument (path);
    if (! file.existsAsFile())
        throw RenderError { Failure::input, "no such file: " + path };

    auto stream = file.createInputStream();
    if (stream == nullptr)
        throw RenderError { Failure::input, "cannot read " + path };

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        throw RenderError { Failure::input, path + " is not a WAV file this tool can read (16/24/32-bit PCM or 32-bit float)" };
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0)
        throw RenderError { Failure::input, path + " has no audio channels or no sample rate" };
    if (reader->sampleRate < lowestSampleRate || reader->sampleRate > highestSampleRate)
    {
        char rate[32];
        std::snprintf (rate, sizeof (rate), "%.10g", reader->sampleRate);
        throw RenderError { Failure::input, path + " is at " + rate + " Hz: the echo runs at 8000 to 768000 Hz (resample it first)" };
    }
    // The echo is stereo: which of more channels would go where is not ours to guess.
    if (reader->numChannels > 2)
        throw RenderError { Failure::input, path + " has " + std::to_string (reader->numChannels)
                                                + " channels: the echo takes mono or stereo (mix it down to 2 first)" };

    auto frames = reader->lengthInSamples;
    const auto bytesPerFrame = (juce::int64) reader->numChannels * reader->bitsPerSample / 8;
    if (const auto size = wavDataSize (file); size && bytesPerFrame > 0 && size->declaredBytes > size->presentBytes)
    {
        frames = juce::jmin (frames, size->presentBytes / bytesPerFrame);
        std::fprintf (stderr, "selvane-render: warning: %s is cut short: its data chunk declares %lld frames, the file holds %lld; "
                              "rendering those\n", path.c_str(), (long long) (size->declaredBytes / bytesPerFrame), (long long) frames);
    }
    if (frames > (juce::int64) std::numeric_limits<int>::max() / 2)
        throw RenderError { Failure::input, path + " is too long" };

    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) frames);
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, audio.getNumChannels() > 1))
        throw RenderError { Failure::input, "cannot read the audio of " + path };
    return audio;
}

// A document in the wrapper hosts store, if the processor would read it.
std::optional<juce::MemoryBlock> wrappedDocument (const std::string& document)
{
    const auto block = selvane::state::wrap (document);
    if (! selvane::state::read (block.data(), block.size()))
        return std::nullopt;
    return juce::MemoryBlock (block.data(), block.size());
}

juce::MemoryBlock readStateFile (const std::string& path)
{
    juce::MemoryBlock data;
    const auto file = fileFromArgument (path);
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        throw RenderError { Failure::stateOrPreset, "cannot read state file " + path };

    // A host's binary block starts with the wrapper's magic number; anything
    // else must be the bare XML document, which gets the same wrapper.
    if (data.getSize() >= 4 && juce::ByteOrder::littleEndianInt (data.getData()) == selvane::state::magic)
        return data;

    const auto state = wrappedDocument (data.toString().toStdString());
    if (! state)
        throw RenderError { Failure::stateOrPreset, path + " is neither a saved Selvane state nor an XML document" };
    return *state;
}

// A factory preset by name or file name (any case), or a preset file: its
// document without the leading comment that names and describes it.
juce::MemoryBlock presetState (const std::string& nameOrPath)
{
    for (const auto& preset : selvane::factoryPresets)
        if (juce::String (preset.name).equalsIgnoreCase (juce::String (nameOrPath)) || juce::String (preset.symbol).equalsIgnoreCase (juce::String (nameOrPath)))
            return wrappedDocument (preset.document).value();

    const auto file = fileFromArgument (nameOrPath);
    if (! file.existsAsFile())
        throw RenderError { Failure::stateOrPreset, "no factory preset or preset file '" + nameOrPath + "' (see --list-presets)" };
    auto text = file.loadFileAsString().trim();
    while (text.startsWith ("<!--"))
        text = text.fromFirstOccurrenceOf ("-->", false, false).trim();
    const auto state = wrappedDocument (text.toStdString());
    if (! state)
        throw RenderError { Failure::stateOrPreset, nameOrPath + " is not a preset (a state document)" };
    return *state;
}

// The mode first (a delay time is read against it), then the delay time,
// then the rest, each in the order given; a mode set here holds.
void applySettings (VelmorAudioProcessor& processor, const RenderOptions& options)
{
    const auto apply = [&processor, &options] (int index, const std::string& text) {
        const auto choice = options.heldMode ? selvane::DelayModeChoice::held : selvane::DelayModeChoice::followsValue;
        const auto value = selvane::parseParameterValue (index, text, processor.delayMode.load(), choice);
        if (! value.error.empty())
            throw RenderError { value.outOfRange ? Failure::outOfRange : Failure::usage, value.error };
        if (value.modeFirst)
            processor.setParameter (selvane::kMode, *value.modeFirst);
        processor.setParameter (index, value.normalised);
    };
    for (const auto& [index, text] : options.parameterSettings)
        if (index == selvane::kMode)
            apply (index, text);
    for (const auto& [index, text] : options.parameterSettings)
        if (index == selvane::kDelayTime)
            apply (index, text);
    for (const auto& [index, text] : options.parameterSettings)
        if (index != selvane::kMode && index != selvane::kDelayTime)
            apply (index, text);
}

// Writes the rendered audio while holding its latest samples back, so that
// the end can still fade out once it is known that the render stops there
// and that it still sounds.
class HeldBackWriter
{
public:
    HeldBackWriter (juce::AudioFormatWriter& writerIn, int numChannels, int holdBackIn)
        : writer (writerIn), holdBack (holdBackIn), pending (numChannels, holdBackIn + juce::jmax (holdBackIn, 4096))
    {
    }

    void write (const juce::AudioBuffer<float>& block, int count)
    {
        for (int done = 0; done < count;)
        {
            const int take = juce::jmin (count - done, pending.getNumSamples() - held);
            for (int channel = 0; channel < pending.getNumChannels(); ++channel)
                pending.copyFrom (channel, held, block, channel, done, take);
            held += take;
            done += take;
            if (held == pending.getNumSamples())
            {
                const int out = held - holdBack;
                writeOut (0, out);
                for (int channel = 0; channel < pending.getNumChannels(); ++channel)
                    pending.copyFrom (channel, 0, pending, channel, out, holdBack);
                held = holdBack;
            }
        }
    }

    // The loudest of the last `count` samples written.
    float peakOfLast (int count) const
    {
        count = juce::jmin (count, held);
        float peak = 0.0f;
        for (int channel = 0; channel < pending.getNumChannels(); ++channel)
            peak = juce::jmax (peak, pending.getMagnitude (channel, held - count, count));
        return peak;
    }

    // Writes what is held, the last `fadeLength` samples faded out to silence (half a cosine).
    void finish (int fadeLength)
    {
        fadeLength = juce::jmin (fadeLength, held);
        for (int i = 0; i < fadeLength; ++i)
        {
            const float gain = 0.5f * (1.0f + std::cos (juce::MathConstants<float>::pi * (float) (i + 1) / (float) fadeLength));
            for (int channel = 0; channel < pending.getNumChannels(); ++channel)
                pending.setSample (channel, held - fadeLength + i, pending.getSample (channel, held - fadeLength + i) * gain);
        }
        writeOut (0, held);
        held = 0;
    }

private:
    void writeOut (int start, int count)
    {
        if (count > 0 && ! writer.writeFromAudioSampleBuffer (pending, start, count))
            throw RenderError { Failure::output, "cannot write the output (disk full?)" };
    }

    juce::AudioFormatWriter& writer;
    int holdBack;
    juce::AudioBuffer<float> pending;
    int held = 0;
};

class ProgressBar
{
public:
    explicit ProgressBar (juce::int64 totalIn) : total (juce::jmax<juce::int64> (1, totalIn)), enabled (isatty (STDERR_FILENO) != 0) {}

    void update (juce::int64 done)
    {
        if (! enabled)
            return;
        const auto now = juce::Time::getMillisecondCounter();
        if (! shown && now - started < 500)
            return;  // short renders stay silent
        if (shown && now - lastDrawn < 100)
            return;
        shown = true;
        lastDrawn = now;
        const int percent = (int) juce::jmin<juce::int64> (100, done * 100 / total);
        const int filled = percent * 30 / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (30 - filled), ' ').c_str(), percent);
        std::fflush (stderr);
    }

    void finish()
    {
        if (shown)
            std::fprintf (stderr, "\r%s\r", std::string (40, ' ').c_str());
    }

private:
    juce::int64 total;
    bool enabled;
    bool shown = false;
    juce::uint32 started = juce::Time::getMillisecondCounter(), lastDrawn = 0;
};

// What a failure of the output would be: files the render must not overwrite.
void checkOutputNames (const RenderOptions& options)
{
    if (! options.demo && isSameFile (options.inputPath, options.outputPath))
        throw RenderError { Failure::output, "the output file must not be the input file" };
    if (options.saveStatePath.empty())
        return;
    if (isSameFile (options.saveStatePath, options.outputPath))
        throw RenderError { Failure::output, "--save-state must name another file than the output" };
    if (! options.demo && isSameFile (options.saveStatePath, options.inputPath))
        throw RenderError { Failure::output, "--save-state must not name the input file" };
}

int run (const RenderOptions& options)
{
    checkOutputNames (options);

    double sampleRate = options.demoRate;
    juce::AudioBuffer<float> input = options.demo ? makeDemoPhrase (sampleRate) : readInput (options.inputPath, sampleRate);

    const int numOutputs = options.channels.value_or (input.getNumChannels());
    const int numInputs = numOutputs == 1 ? 1 : input.getNumChannels();
    if (numOutputs == 1 && input.getNumChannels() > 1)
    {
        // A stereo file into the mono layout: mix it down.
        input.addFrom (0, 0, input, 1, 0, input.getNumSamples());
        input.applyGain (0, 0, input.getNumSamples(), 0.5f);
        input.setSize (1, input.getNumSamples(), true);
    }

    VelmorAudioProcessor processor;
    FixedTempoPlayHead playHead (options.bpm, options.timeSigNumerator, options.timeSigDenominator);
    processor.setPlayHead (&playHead);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (numInputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (numOutputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    if (! processor.setBusesLayout (layout))
        throw RenderError { Failure::other, "the processor refused the channel layout" };

    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    if (! options.statePath.empty())
    {
        const auto state = readStateFile (options.statePath);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    if (options.demo)
    {
        // The demo's own setting: a bouncing, slightly darkened echo.
        processor.setParameter (selvane::kDelayTime, 0.25f);
        processor.setParameter (selvane::kDelayFeedback, 0.6f);
        processor.setParameter (selvane::kPingPong, 0.7f);
        processor.setParameter (selvane::kHighCut, 0.3f);
    }
    if (! options.preset.empty())
    {
        const auto state = presetState (options.preset);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }
    // A fresh instance starts settled on these settings: the render sounds as
    // a plug-in that has been sitting in a session, from its first sample.
    applySettings (processor, options);

    // Every output file is begun before the render: a folder that cannot take
    // one is found at once, and nothing is moved into place unless all succeed.
    interrupted::removeOnSignals();
    const auto outputFile = fileFromArgument (options.outputPath);
    AtomicFileWriter fileWriter (outputFile, options.outputPath);
    std::unique_ptr<AtomicFileWriter> stateWriter;
    if (! options.saveStatePath.empty())
        stateWriter = std::make_unique<AtomicFileWriter> (fileFromArgument (options.saveStatePath), options.saveStatePath);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = fileWriter.file().createOutputStream();
        if (stream == nullptr)
            throw RenderError { Failure::output, "cannot write " + options.outputPath };
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numOutputs, options.bits, {}, 0));
        if (writer == nullptr)
            throw RenderError { Failure::output, "cannot write a WAV file at " + juce::String (sampleRate).toStdString() + " Hz" };
        stream.release();  // the writer owns it now
    }


    // The tail: a fixed length, or until the output has stayed below the
    // threshold for a whole delay period, at most to the limit. Where it ends
    // is decided sample by sample, so the block size does not move it.
    const juce::int64 inputLength = input.getNumSamples();
    const auto tailLimit = (juce::int64) std::llround (sampleRate * options.tailSeconds.value_or (options.tailLimitSeconds));
    const auto end = inputLength + tailLimit;
    const bool untilSilence = ! options.tailSeconds;
    const float silence = juce::Decibels::decibelsToGain ((float) silenceThresholdDb);
    const auto quietEnough = (juce::int64) processor.getDelayLine().getTargetDelay() + 1;
    const int fadeLength = (int) juce::jmin<juce::int64> (tailLimit, std::llround (tailFadeSeconds * sampleRate));
    ProgressBar progress (options.tailSeconds ? end : inputLength);

    HeldBackWriter output (*writer, numOutputs, juce::jmax (1, fadeLength));
    juce::AudioBuffer<float> block (juce::jmax (numInputs, numOutputs), options.blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0, quietRun = 0;
    bool diedAway = false;

    while (position < end && ! diedAway)
    {
        const int count = (int) juce::jmin<juce::int64> (options.blockSize, end - position);
        block.setSize (block.getNumChannels(), count, false, false, true);
        block.clear();
        for (int channel = 0; channel < numInputs; ++channel)
        {
            const int available = (int) juce::jlimit<juce::int64> (0, count, inputLength - position);
            if (available > 0)
                block.copyFrom (channel, 0, input, juce::jmin (channel, input.getNumChannels() - 1), (int) position, available);
        }

        processor.processBlock (block, midi);
        playHead.advance (count);

        int kept = count;
        for (int i = 0; i < count; ++i)
        {
            float peak = 0.0f;
            for (int channel = 0; channel < numOutputs; ++channel)
                peak = juce::jmax (peak, std::abs (block.getSample (channel, i)));
            quietRun = peak < silence ? quietRun + 1 : 0;
            if (untilSilence && position + i + 1 >= inputLength && quietRun > quietEnough)
            {
                kept = i + 1;
                diedAway = true;
                break;
            }
        }

        output.write (block, kept);
        position += kept;
        progress.update (position);
    }

    // Cut while the echoes still sound: a short fade instead of a click, and a word why.
    const float peakAtEnd = output.peakOfLast (fadeLength);
    const bool cut = ! diedAway && fadeLength > 0 && peakAtEnd >= silence;
    output.finish (cut ? fadeLength : 0);
    writer.reset();  // flushes and closes the file
    progress.finish();
    if (options.bits == 32 && ! makeFloatHeaderExtensible (fileWriter.file()))
        throw RenderError { Failure::output, "cannot write the header of " + options.outputPath };
    if (cut)
    {
        const auto level = (double) juce::Decibels::gainToDecibels (peakAtEnd);
        const double fadeMs = 1000.0 * fadeLength / sampleRate;
        if (options.tailSeconds)
            std::fprintf (stderr, "selvane-render: note: the echoes still sounded (%.1f dBFS) at the end of the %g s tail asked for: "
                                  "its last %g ms fade out\n", level, *options.tailSeconds, fadeMs);
        else
            std::fprintf (stderr, "selvane-render: note: the echoes still sounded (%.1f dBFS) at the tail's limit, %g s after the input: "
                                  "its last %g ms fade out (--max-tail sets the limit)\n", level, options.tailLimitSeconds, fadeMs);
    }

    if (stateWriter != nullptr)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        if (! stateWriter->file().replaceWithData (state.getData(), state.getSize()))
            throw RenderError { Failure::output, "cannot write state file " + options.saveStatePath };
    }
    fileWriter.commit();
    if (stateWriter != nullptr)
    {
        try
        {
            stateWriter->commit();
        }
        catch (const RenderError&)
        {
            outputFile.deleteFile();  // all or nothing
            throw;
        }
    }

    std::printf ("wrote %s (%.2f s, %g Hz, %d channel%s)\n", outputFile.getFullPathName().toRawUTF8(),
                 (double) position / sampleRate, sampleRate, numOutputs, numOutputs == 1 ? "" : "s");
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    std::vector<std::string> args (argv + 1, argv + argc);
    const auto parsed = parseRenderOptions (args);

    if (parsed.options.showHelp)
    {
        std::fputs (renderUsage().c_str(), stdout);
        return 0;
    }
    if (parsed.options.listParameters)
    {
        std::fputs (parameterListing().c_str(), stdout);
        return 0;
    }
    if (parsed.options.listPresets)
    {
        std::fputs (presetListing().c_str(), stdout);
        return 0;
    }
    if (! parsed.error.empty())
    {
        std::fprintf (stderr, "selvane-render: %s\n", parsed.error.c_str());
        return (int) parsed.failure;
    }

    try
    {
        return run (parsed.options);
    }
    catch (const RenderError& error)
    {
        std::fprintf (stderr, "selvane-render: %s\n", error.message.c_str());
        return (int) error.failure;
    }
}
