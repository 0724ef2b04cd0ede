// selvane-render, run as a user would: real files in, real files out.

#include "dsp/ParameterTable.h"
#include "plugin/VelmorAudioProcessor.h"
#include "support/AudioTestHelpers.h"
#include "support/PresetValues.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <sstream>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::loudestSample;

namespace
{
// One run of the renderer: its exit status and everything it printed.
struct RunResult
{
    int exitCode;
    juce::String output;  // stdout and stderr
};

// Starts the binary at SELVANE_RENDER_PATH with the given arguments, collects both output streams
// and waits up to 60 s for it to finish. A process that cannot start is reported as exit code -1,
// which no expected status below matches.
RunResult runRender (const juce::StringArray& args)
{
    juce::StringArray command { SELVANE_RENDER_PATH };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

class RenderTool : public ::testing::Test
{
protected:
    // createTempFile gives an unused path in the temporary folder, and the test turns it into a
    // directory. Each test then works in its own folder, which TearDown removes with all its
    // contents.
    void SetUp() override
    {
        dir = juce::File::createTempFile ("selvane-render-test");
        dir.createDirectory();
    }
    void TearDown() override { dir.deleteRecursively(); }

    // Writes audio through the framework's WAV writer at the given rate and bit depth. The writer
    // takes over the released stream and is destroyed on return, which finishes the file.
    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate, int bits)
    {
        const auto file = dir.getChildFile (name);
        auto stream = file.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.release(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    // A 16-bit PCM file written byte by byte, so that it can say what the
    // framework's writer would not: any rate, any channel count, a data chunk
    // that declares more than the file holds.
    juce::File writeRawWav (const juce::String& name, int channels, juce::uint32 rate, int frames, int declaredFrames)
    {
        juce::MemoryOutputStream out;
        // The header sizes come from declaredFrames, while the samples written come from frames.
        // For example, 1 channel with 8000 declared and 800 written claims 16000 data bytes but
        // holds 1600.
        const auto dataBytes = (juce::uint32) (declaredFrames * channels * 2);
        out.write ("RIFF", 4);
        // The RIFF size counts what follows this field: 4 bytes of WAVE, the 24-byte fmt chunk and
        // the 8-byte data header make 36, plus the data.
        out.writeInt ((int) (36 + dataBytes));
        out.write ("WAVEfmt ", 8);
        // A 16-byte fmt chunk: format 1 (PCM), channels, rate, bytes per second, bytes per frame,
        // then 16 bits per sample.
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt ((int) rate);
        out.writeInt ((int) (rate * (juce::uint32) channels * 2));
        out.writeShort ((short) (channels * 2));
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
        for (int i = 0; i < frames * channels; ++i)
            out.writeShort ((short) (i == 0 ? 16000 : 0));
        const auto file = dir.getChildFile (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The reader owns the stream it is handed. A file it cannot read as WAV gives a null
        // pointer.
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    juce::AudioBuffer<float> read (const juce::File& file)
    {
        auto reader = open (file);
        // The buffer takes the file's own channel count and length, so a render's length can be
        // checked from the buffer's size.
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    juce::File dir;
};

juce::AudioBuffer<float> impulse (int channels, int length, int at, float height)
{
    juce::AudioBuffer<float> audio (channels, length);
    // Only channel 0 carries the click, so the other channels of a multichannel input are silent.
    audio.clear();
    audio.setSample (0, at, height);
    return audio;
}
} // namespace

TEST_F (RenderTool, EchoOfAnImpulseLandsAtTheDelayTimeWithTheLoopGain)
{
    // Short mode, "DelayTime" 0.5: 52.5 ms, 420 samples at 8 kHz.
    const auto in = writeWav ("in.wav", impulse (1, 8000, 800, 0.5f), 8000.0, 16);
    const auto out = dir.getChildFile ("out.wav");
    // --tail 0 keeps the output at the input's length of 8000 samples.
    const auto result = runRender ({ "--set", "mode=0", "--set", "DelayTime=0.5", "--tail", "0",
                                     in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto reader = open (out);
    ASSERT_NE (reader, nullptr);
    // The output keeps the input's channel count and rate but is written as floating point, though
    // the input was 16-bit.
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 8000.0);
    EXPECT_TRUE (reader->usesFloatingPointData);
    const auto audio = read (out);
    ASSERT_EQ (audio.getNumSamples(), 8000);

    // Searching from 900 skips the dry click at 800, so the loudest sample found is the first
    // echo, 420 samples after it.
    const int loudest = loudestSample (audio, 0, 900);
    EXPECT_EQ (loudest, 800 + 420);
    // loop gain 0.55, high-pass e^(-2 pi 20/8000), low-pass corner clamped to the rate: 1 - e^(-2 pi)
    const float expected = 0.5f * 0.55f * std::exp (-2.0f * 3.14159265f * 20.0f / 8000.0f) * (1.0f - std::exp (-2.0f * 3.14159265f));
    EXPECT_NEAR (audio.getSample (0, loudest), expected, 0.001);
    EXPECT_NEAR (audio.getSample (0, 800), 0.5f, 0.0001);  // the dry impulse at unity
}

TEST_F (RenderTool, DefaultTailRingsOutAndStopsOnceTheEchoesHaveDied)
{
    const auto in = writeWav ("in.wav", impulse (2, 4000, 0, 0.9f), 8000.0, 24);
    const auto out = dir.getChildFile ("out.wav");
    // Feedback 0.8 makes each echo quieter than the one before, so the automatic tail can find an
    // end. --bits 16 asks for integer output.
    const auto result = runRender ({ "--set", "DelayFeedback=0.8", "--bits", "16", in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto reader = open (out);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    const auto audio = read (out);
    // The output runs more than a second past the 4000-sample input yet stays under the 30 s
    // ceiling, and its last 800 samples (0.1 s) are near silence.
    EXPECT_GT (audio.getNumSamples(), 4000 + 8000);        // well past the input
    EXPECT_LT (audio.getNumSamples(), 30 * 8000 + 4000);   // yet it stopped by itself
    EXPECT_LT (audio.getMagnitude (audio.getNumSamples() - 800, 800), 0.0001f);
}

TEST_F (RenderTool, DemoRendersAStereoPhraseWithItsTail)
{
    const auto out = dir.getChildFile ("demo.wav");
    // With --demo there is no input file: the single path is the output, and --rate sets its
    // sample rate.
    const auto result = runRender ({ "--demo", "--tail", "1", "--rate", "22050", out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("demo.wav"));
    auto reader = open (out);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 22050.0);
    // The 1.8 s demo phrase is 39690 samples at 22050 Hz, and the one-second tail adds 22050 more.
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) (1.8 * 22050) + 22050);
    const auto audio = read (out);
    EXPECT_GT (audio.getMagnitude (0, 0, audio.getNumSamples()), 0.1f);
}

// Looks on channel 0 for the loudest sample from index from onward.
int loudestAfter (const juce::AudioBuffer<float>& audio, int from)
{
    return loudestSample (audio, 0, from);
}

TEST_F (RenderTool, SyncedEchoFollowsTheTempoAndSignatureGiven)
{
    const auto in = writeWav ("in.wav", impulse (1, 12000, 100, 0.5f), 8000.0, 16);
    struct Case
    {
        const char* bpm;
        const char* signature;
        int delay;
    };
    // DelayTime 0.625 is note index 15, a 1/4. At 100 bpm a beat lasts 0.6 s, so in 4/4 the 1/4 is
    // 4800 samples at 8 kHz. In 6/8 the beat is an eighth, making the 1/4 1.2 s, or 9600 samples.
    // At 150 bpm in 3/4 it is 0.4 s, or 3200 samples.
    for (const auto& c : { Case { "100", "4/4", 4800 }, Case { "100", "6/8", 9600 }, Case { "150", "3/4", 3200 } })
    {
        // Every case overwrites the same output, which is read before the next run starts.
        const auto out = dir.getChildFile ("synced.wav");
        const auto result = runRender ({ "--bpm", c.bpm, "--timesig", c.signature, "--set", "Mode=1", "--set",
                                         "DelayTime=0.625", "--tail", "0", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // Searching from 200 skips the dry click at 100.
        EXPECT_EQ (loudestAfter (read (out), 200), 100 + c.delay) << c.bpm << " bpm " << c.signature;
    }
}

TEST_F (RenderTool, SavedStateRestoresTheSameRender)
{
    const auto in = writeWav ("in.wav", impulse (2, 6000, 10, 0.7f), 8000.0, 16);
    const auto first = dir.getChildFile ("first.wav"), second = dir.getChildFile ("second.wav"),
               fromXml = dir.getChildFile ("xml.wav");
    const auto state = dir.getChildFile ("state.bin");
    // This first render also saves its settings with --save-state. Both renders that follow must
    // match its bytes.
    auto result = runRender ({ "--set", "DelayTime=0.3", "--set", "PingPong=1", "--set", "HighCut=0.5", "--tail", "1",
                               "--save-state", state.getFullPathName(), in.getFullPathName(), first.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::MemoryBlock saved;
    ASSERT_TRUE (state.loadFileAsData (saved));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (saved.getData()), 0x21324356u);
    // The file starts with the 32-bit magic number checked above. The document is taken from byte
    // 8 on, with the final byte left out of its length.
    const auto document = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9);
    EXPECT_TRUE (document.contains ("<DelayTime>0.3</DelayTime>")) << document;
    EXPECT_TRUE (document.contains ("<PingPong>1</PingPong>")) << document;

    // Loading the binary state alone, with no --set, must reproduce the first render byte for
    // byte.
    result = runRender ({ "--state", state.getFullPathName(), "--tail", "1", in.getFullPathName(), second.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    juce::MemoryBlock a, b;
    first.loadFileAsData (a);
    second.loadFileAsData (b);
    EXPECT_EQ (a, b);

    const auto xml = dir.getChildFile ("state.xml");
    // The same document written as plain XML: --state must accept this form too and render
    // identically.
    xml.replaceWithText (document);
    result = runRender ({ "--state", xml.getFullPathName(), "--tail", "1", in.getFullPathName(), fromXml.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    juce::MemoryBlock c;
    fromXml.loadFileAsData (c);
    EXPECT_EQ (a, c);
}

// Each kind of bad input: its exit status (one per kind, listed by --help),
// its one line on stderr, and no file left behind, neither the output nor a
// state file nor a temporary one.
struct BadCommand
{
    // A label printed when the case fails.
    const char* what;
    std::vector<const char*> args;  // IN, OUT, TEXT, RATE1, RATE10M, SIX, NODIR, NODIRSTATE, DIR stand for the fixture's
    int exitCode;
    // Text that the single stderr line must contain; the rest of the line is not checked.
    const char* message;
};

class RenderToolErrors : public RenderTool, public ::testing::WithParamInterface<BadCommand> {};

TEST_P (RenderToolErrors, FailWithTheirExitCodeOneClearLineAndNoFileLeft)
{
    const auto in = writeWav ("in.wav", impulse (1, 100, 0, 0.5f), 8000.0, 16);
    const auto text = dir.getChildFile ("notes.wav");
    text.replaceWithText ("these are not samples");
    // Hand-built files the framework's writer would not produce: a 1 Hz rate, a 10 MHz rate and
    // six channels.
    const auto rate1 = writeRawWav ("rate1.wav", 1, 1, 10, 10);
    const auto rate10M = writeRawWav ("rate10M.wav", 1, 10000000, 1000, 1000);
    const auto six = writeRawWav ("six.wav", 6, 48000, 480, 480);
    const auto folder = dir.getChildFile ("folder");
    folder.createDirectory();
    const auto out = dir.getChildFile ("out.wav");
    // Lists every file and folder under the test directory, recursively and sorted, so any file
    // the failed run leaves behind shows up as a difference.
    auto listing = [this] {
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, true))
            names.add (f.getRelativePathFrom (dir));
        names.sort (false);
        return names.joinIntoString (" ");
    };
    // The listing is taken after all fixtures exist, so only what the renderer does can change it.
    const auto filesBefore = listing();

    juce::StringArray args;
    // Placeholders become fixture paths, and any other token passes through unchanged.
    for (const juce::String a : GetParam().args)
        args.add (a == "IN" ? in.getFullPathName()
                  : a == "OUT" ? out.getFullPathName()
                  : a == "TEXT" ? text.getFullPathName()
                  : a == "RATE1" ? rate1.getFullPathName()
                  : a == "RATE10M" ? rate10M.getFullPathName()
                  : a == "SIX" ? six.getFullPathName()
                  : a == "DIR" ? folder.getFullPathName()
                  : a == "NODIR" ? dir.getChildFile ("missing/dir/out.wav").getFullPathName()
                  : a == "NODIRSTATE" ? dir.getChildFile ("missing/state.bin").getFullPathName()
                  : a);

    const auto result = runRender (args);
    EXPECT_EQ (result.exitCode, GetParam().exitCode) << GetParam().what << ": " << result.output;
    EXPECT_TRUE (result.output.startsWith ("selvane-render: ")) << result.output;
    EXPECT_TRUE (result.output.contains (GetParam().message)) << result.output;
    // Once trimmed, the output must hold no newline, so the message is exactly one line.
    EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << result.output;
    EXPECT_FALSE (out.exists());
    EXPECT_EQ (listing(), filesBefore) << "no file left behind";
}

// The rows are grouped by status: 2 for usage, 3 for range, 4 for input, 5 for a state or preset
// and 6 for an output. Several rows check only a fragment such as "--demo" or "--bpm".
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderToolErrors,
    ::testing::Values (
        // 2: the command line is not understood
        BadCommand { "unknown option", { "--frobnicate", "1", "IN", "OUT" }, 2, "unknown option --frobnicate" },
        BadCommand { "unknown parameter", { "--set", "Feedback=0.5", "IN", "OUT" }, 2, "unknown parameter 'Feedback'" },
        BadCommand { "value not a number", { "--set", "Gain=loud", "IN", "OUT" }, 2, "Gain wants a value in dB, got 'loud'" },
        BadCommand { "mode not a name", { "--set", "Mode=fast", "IN", "OUT" }, 2, "Mode wants short, mid (or medium), long or sync" },
        BadCommand { "block not a number", { "--block", "many", "IN", "OUT" }, 2, "--block wants a whole number" },
        BadCommand { "rate without demo", { "--rate", "44100", "IN", "OUT" }, 2, "--demo" },
        BadCommand { "one file only", { "IN" }, 2, "expected INPUT.wav OUTPUT.wav" },
        BadCommand { "bad signature", { "--timesig", "4-4", "IN", "OUT" }, 2, "--timesig" },
        BadCommand { "a fixed tail and a limit", { "--tail", "1", "--max-tail", "2", "IN", "OUT" }, 2, "give one of them" },
        // 3: a value beyond its range
        BadCommand { "normalised value beyond 1", { "--set", "DryWet=1.5", "IN", "OUT" }, 3, "DryWet 1.5 is outside 0 .. 1" },
        BadCommand { "delay longer than every mode", { "--set", "DelayTime=4s", "IN", "OUT" }, 3,
                     "DelayTime 4 s is longer than the long mode's 3 s" },
        BadCommand { "delay longer than the mode given", { "--set", "Mode=long", "--set", "DelayTime=4s", "IN", "OUT" }, 3,
                     "DelayTime 4 s is longer than the long mode's 3 s" },
        BadCommand { "delay given before a mode that cannot hold it", { "--set", "DelayTime=200ms", "--set", "Mode=short", "IN", "OUT" }, 3,
                     "DelayTime 200 ms is longer than the short mode's 100 ms" },
        BadCommand { "a note in a fixed mode given", { "--preset", "Slapback", "--set", "DelayTime=1/8", "--set", "Mode=mid", "IN", "OUT" }, 3,
                     "DelayTime 1/8 is a note, for the sync mode, not the medium mode" },
        BadCommand { "high cut out of range", { "--set", "HighCut=30kHz", "IN", "OUT" }, 3, "HighCut 30 kHz is outside 500 Hz .. 20 kHz" },
        BadCommand { "low cut out of range", { "--set", "LowCut=1kHz", "IN", "OUT" }, 3, "LowCut 1 kHz is outside 20 Hz .. 500 Hz" },
        BadCommand { "block size 0", { "--block", "0", "IN", "OUT" }, 3, "--block wants a whole number of samples from 1" },
        BadCommand { "demo rate too low", { "--demo", "--rate", "1", "OUT" }, 3, "--rate wants a sample rate from 8000 to 768000 Hz" },
        BadCommand { "tempo 0", { "--bpm", "0", "IN", "OUT" }, 3, "--bpm" },
        BadCommand { "three channels out", { "--channels", "3", "IN", "OUT" }, 3, "--channels wants 1 or 2" },
        // 4: the input cannot be rendered
        BadCommand { "missing input", { "/nonexistent/in.wav", "OUT" }, 4, "no such file" },
        BadCommand { "not a WAV", { "TEXT", "OUT" }, 4, "is not a WAV file" },
        BadCommand { "a 1 Hz file", { "RATE1", "OUT" }, 4, "rate1.wav is at 1 Hz: the echo runs at 8000 to 768000 Hz" },
        BadCommand { "a 10 MHz file", { "RATE10M", "OUT" }, 4, "rate10M.wav is at 10000000 Hz: the echo runs at 8000 to 768000 Hz" },
        BadCommand { "six channels", { "SIX", "OUT" }, 4, "six.wav has 6 channels: the echo takes mono or stereo" },
        // 5: a state or preset cannot be read
        BadCommand { "unknown preset", { "--preset", "Nowhere", "IN", "OUT" }, 5, "no factory preset or preset file 'Nowhere'" },
        BadCommand { "state that is no state", { "--state", "TEXT", "IN", "OUT" }, 5, "neither a saved Selvane state" },
        BadCommand { "missing state", { "--state", "/nonexistent/state.bin", "IN", "OUT" }, 5, "cannot read state file" },
        // 6: an output cannot be written
        BadCommand { "output is the input", { "IN", "IN" }, 6, "must not be the input" },
        BadCommand { "output into a missing folder", { "IN", "NODIR" }, 6, "cannot write" },
        BadCommand { "output is a folder", { "IN", "DIR" }, 6, "it is a folder" },
        BadCommand { "state into a missing folder", { "--save-state", "NODIRSTATE", "IN", "OUT" }, 6, "cannot write" },
        BadCommand { "state onto the output", { "--save-state", "OUT", "IN", "OUT" }, 6, "--save-state must name another file" }));

TEST_F (RenderTool, HelpListsTheOptions)
{
    const auto result = runRender ({ "--help" });
    EXPECT_EQ (result.exitCode, 0);
    // Only these options are looked for in the help text.
    for (const char* option : { "--set", "--block", "--rate", "--tail", "--channels", "--bits", "--demo" })
        EXPECT_TRUE (result.output.contains (option)) << option;
}

// Scripts that drive hosts read the parameters' names and defaults from here.
TEST_F (RenderTool, ListsEachParameterWithItsDefault)
{
    const auto result = runRender ({ "--list-parameters" });
    EXPECT_EQ (result.exitCode, 0);
    // One line per parameter, in parameterTable's order, each holding the name and the default
    // separated by one space.
    const auto lines = juce::StringArray::fromLines (result.output.trim());
    ASSERT_EQ (lines.size(), selvane::numParameters) << result.output;
    for (int i = 0; i < selvane::numParameters; ++i)
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], " ", "");
        ASSERT_EQ (fields.size(), 2) << lines[i];
        EXPECT_EQ (fields[0], selvane::parameterTable[(size_t) i].name);
        // The printed default is parsed back and compared exactly, so it must be printed with
        // enough digits to give back the same float.
        EXPECT_EQ (fields[1].getFloatValue(), selvane::parameterTable[(size_t) i].defaultValue) << lines[i];
    }
}

// Every factory preset, by name, sets the nine parameters its document holds.
TEST_F (RenderTool, EachFactoryPresetSetsItsParameters)
{
    const auto in = writeWav ("in.wav", impulse (2, 64, 0, 0.5f), 8000.0, 16);
    for (const auto& preset : selvane::factoryPresets)
    {
        // The output and state files are rewritten for each preset.
        const auto out = dir.getChildFile ("out.wav"), state = dir.getChildFile ("state.bin");
        const auto result = runRender ({ "--preset", preset.name, "--tail", "0", "--save-state", state.getFullPathName(),
                                         in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << preset.name << ": " << result.output;

        VelmorAudioProcessor rendered;
        juce::MemoryBlock saved;
        ASSERT_TRUE (state.loadFileAsData (saved));
        // The saved state goes into a fresh processor, whose parameters then show the values the
        // render used.
        rendered.setStateInformation (saved.getData(), (int) saved.getSize());

        const auto expected = testing_support::presetValues (preset);
        for (int index = 0; index < selvane::numParameters; ++index)
        {
            // presetValues gives one optional per parameter, and every one must be present.
            ASSERT_TRUE (expected[(size_t) index].has_value()) << preset.name << " holds every parameter";
            EXPECT_EQ (rendered.getParameter (index), *expected[(size_t) index])
                << preset.name << " " << selvane::parameterTable[(size_t) index].name;
        }
    }
}

// Values with units sound exactly like the normalised values they stand for.
TEST_F (RenderTool, ValuesWithUnitsSoundLikeTheirNormalisedValues)
{
    const auto in = writeWav ("in.wav", impulse (2, 4000, 0, 0.5f), 8000.0, 16);
    struct Pair
    {
        juce::StringArray withUnits, normalised;
    };
    // Worked values: 1/8d is note index 13, and 13 / 24 is 0.5416667. In the short mode 52.5 ms is
    // DelayTime 0.5, and 0 dB is Gain 0.9. 55 % feedback is 0.5, and 2 s in the long mode and 550
    // ms in the medium mode are each DelayTime 0.5.
    const Pair pairs[] = {
        { { "--bpm", "128", "--set", "DelayTime=1/8d", "--set", "PingPong=100%" }, { "--bpm", "128", "--set", "Mode=1", "--set", "DelayTime=0.5416667", "--set", "PingPong=1" } },
        { { "--set", "Mode=short", "--set", "DelayTime=52.5ms", "--set", "Gain=0dB" }, { "--set", "Mode=0", "--set", "DelayTime=0.5", "--set", "Gain=0.9" } },
        { { "--set", "DelayFeedback=55%", "--set", "DryWet=100%" }, { "--set", "DelayFeedback=0.5", "--set", "DryWet=1" } },
        // seconds switch to the mode whose range holds them, as a note switches to sync
        { { "--set", "DelayTime=2s" }, { "--set", "Mode=long", "--set", "DelayTime=0.5" } },
        { { "--preset", "Slapback", "--set", "DelayTime=550ms" }, { "--preset", "Slapback", "--set", "Mode=medium", "--set", "DelayTime=0.5" } },
        // the mode is applied first, wherever it stands
        { { "--set", "DelayTime=52.5ms", "--set", "Mode=short" }, { "--set", "Mode=short", "--set", "DelayTime=52.5ms" } },
        // the names the editor shows, and kHz for both corners
        { { "--set", "Mode=mid" }, { "--set", "Mode=medium" } },
        { { "--set", "LowCut=0.2kHz", "--set", "HighCut=2kHz" }, { "--set", "LowCut=200Hz", "--set", "HighCut=2000Hz" } },
    };
    for (const auto& pair : pairs)
    {
        juce::StringArray renders[2];
        for (int which = 0; which < 2; ++which)
        {
            // Pass 0 renders the form with units into out0.wav, and pass 1 renders the normalised
            // form into out1.wav.
            auto args = which == 0 ? pair.withUnits : pair.normalised;
            const auto out = dir.getChildFile ("out" + juce::String (which) + ".wav");
            args.addArray (juce::StringArray { "--tail", "1", in.getFullPathName(), out.getFullPathName() });
            const auto result = runRender (args);
            ASSERT_EQ (result.exitCode, 0) << args.joinIntoString (" ") << ": " << result.output;
        }
        juce::MemoryBlock a, b;
        dir.getChildFile ("out0.wav").loadFileAsData (a);
        dir.getChildFile ("out1.wav").loadFileAsData (b);
        // Whole files are compared, so both forms must end up with the same parameter values, bit
        // for bit.
        EXPECT_TRUE (a == b) << pair.withUnits.joinIntoString (" ");
    }
}

// A data chunk that declares more than the file holds: said on stderr, and
// only what is there rendered (no made-up silence).
TEST_F (RenderTool, ADataChunkCutShortIsWarnedAboutAndWhatIsThereRendered)
{
    // One channel at 8000 Hz that claims 8000 frames, a full second, but holds only 800.
    const auto in = writeRawWav ("short.wav", 1, 8000, 800, 8000);
    const auto out = dir.getChildFile ("out.wav");
    const auto result = runRender ({ "--tail", "0", in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("selvane-render: warning: ")) << result.output;
    EXPECT_TRUE (result.output.contains ("declares 8000 frames, the file holds 800")) << result.output;
    // With --tail 0 the output has exactly the 800 frames present, not the 8000 declared.
    EXPECT_EQ (open (out)->lengthInSamples, 800);
}

// Where the automatic tail ends is decided sample by sample: every block size
// gives the same file, byte for byte.
TEST_F (RenderTool, OutputDoesNotDependOnTheBlockSize)
{
    const auto in = writeWav ("in.wav", impulse (2, 4000, 10, 0.8f), 8000.0, 16);
    juce::MemoryBlock first;
    // A one-sample block and a block larger than the whole file must give the same bytes as 512.
    for (const char* blockSize : { "512", "1", "100", "1000000" })
    {
        const auto out = dir.getChildFile (juce::String ("out") + blockSize + ".wav");
        const auto result = runRender ({ "--block", blockSize, "--set", "DelayFeedback=0.7", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // A note on stderr would mean the tail reached its limit. Here feedback 0.7 has to let the
        // echoes die away first.
        EXPECT_FALSE (result.output.contains ("note:")) << "the echoes died away before the limit: " << result.output;
        juce::MemoryBlock bytes;
        out.loadFileAsData (bytes);
        if (first.isEmpty())
        {
            first = bytes;
            // Only the first render's length is checked against the 30 s limit, since every later
            // render must equal it.
            EXPECT_LT (open (out)->lengthInSamples, 4000 + 30 * 8000);
        }
        else
            EXPECT_TRUE (bytes == first) << "--block " << blockSize << " gives " << open (out)->lengthInSamples << " samples";
    }
}

// A loop that never dies away (feedback above 100 %) stops at the tail's
// limit: exactly there, with a short fade instead of a click, and a note.
TEST_F (RenderTool, ATailCutAtItsLimitFadesOutAndSaysSo)
{
    const auto in = writeWav ("in.wav", impulse (1, 800, 10, 0.9f), 8000.0, 16);
    const auto out = dir.getChildFile ("out.wav"), longer = dir.getChildFile ("longer.wav");
    // Feedback above 100 % in a 20 ms loop never decays, so only the tail's limit ends the output.
    const juce::StringArray loop { "--set", "DelayFeedback=110%", "--set", "Mode=short", "--set", "DelayTime=20ms" };
    auto args = loop;
    args.addArray ({ "--max-tail", "0.5", in.getFullPathName(), out.getFullPathName() });
    const auto result = runRender (args);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("selvane-render: note: the echoes still sounded")) << result.output;
    EXPECT_TRUE (result.output.contains ("--max-tail")) << result.output;

    args = loop;
    // The reference has a fixed 0.6 s tail and runs past the cut point, so its samples show what
    // the cut render holds without a fade.
    args.addArray ({ "--tail", "0.6", in.getFullPathName(), longer.getFullPathName() });
    ASSERT_EQ (runRender (args).exitCode, 0);

    const auto cut = read (out), reference = read (longer);
    // 0.5 s of --max-tail at 8 kHz is 4000 samples after the 800 of input.
    ASSERT_EQ (cut.getNumSamples(), 800 + 4000);
    const int fade = 160;  // 20 ms at 8 kHz
    // Every sample before the last 160 must equal the reference, so the fade touches only its own
    // window.
    for (int i = 0; i < cut.getNumSamples() - fade; ++i)
        ASSERT_EQ (cut.getSample (0, i), reference.getSample (0, i)) << "before the fade, at " << i;
    EXPECT_GT (reference.getMagnitude (0, cut.getNumSamples() - fade, fade), 0.1f) << "the loop still sounds there";
    for (int i = cut.getNumSamples() - fade; i < cut.getNumSamples(); ++i)
        EXPECT_LE (std::abs (cut.getSample (0, i)), std::abs (reference.getSample (0, i))) << i;
    // The last 8 samples must sit below 1 % of the reference's level plus a small floor, and the
    // final sample must be exactly zero.
    EXPECT_LT (cut.getMagnitude (0, cut.getNumSamples() - 8, 8), 0.01f * reference.getMagnitude (0, cut.getNumSamples() - 8, 8) + 1.0e-4f);
    EXPECT_EQ (cut.getSample (0, cut.getNumSamples() - 1), 0.0f);
}

// 32-bit float output: WAVE_FORMAT_EXTENSIBLE with the IEEE float sub-format,
// the channel mask of its layout and a fact chunk with the frame count.
TEST_F (RenderTool, FloatOutputCarriesTheExtensibleFormatHeader)
{
    for (const char* channels : { "1", "2" })
    {
        // The input is stereo each time, and --channels decides how many channels are written.
        const auto in = writeWav ("in.wav", impulse (2, 400, 0, 0.5f), 8000.0, 16);
        const auto out = dir.getChildFile ("out.wav");
        ASSERT_EQ (runRender ({ "--channels", channels, "--tail", "0.1", in.getFullPathName(), out.getFullPathName() }).exitCode, 0);
        juce::MemoryBlock bytes;
        out.loadFileAsData (bytes);
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        // The fmt chunk begins at byte 12, after the RIFF size and WAVE tag, and its extensible
        // form is 40 bytes long.
        ASSERT_EQ (std::memcmp (b + 12, "fmt ", 4), 0);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 16), 40u);
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 20), 0xfffe);                      // WAVE_FORMAT_EXTENSIBLE
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 22), (juce::uint16) juce::String (channels).getIntValue());
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 36), 22);                          // the extension's size
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 38), 32);                          // valid bits
        // The speaker mask is 0x4, front centre, for mono and 0x3, front left and right, for
        // stereo.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 40), juce::String (channels) == "1" ? 0x4u : 0x3u);
        const juce::uint8 ieeeFloat[16] = { 0x03, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
        EXPECT_EQ (std::memcmp (b + 44, ieeeFloat, 16), 0);
        // The fmt chunk ends at 20 + 40 = 60, where fact begins. Its frame count sits at 68, after
        // a 4-byte size.
        ASSERT_EQ (std::memcmp (b + 60, "fact", 4), 0);
        auto reader = open (out);
        ASSERT_NE (reader, nullptr);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ ((juce::int64) juce::ByteOrder::littleEndianInt (b + 68), reader->lengthInSamples);
        // 400 input frames plus a 0.1 s tail of 800 frames at 8 kHz.
        EXPECT_EQ (reader->lengthInSamples, 400 + 800);
    }
}

// Stopped by a signal while it renders, the renderer leaves nothing behind.
TEST_F (RenderTool, ARenderStoppedByASignalLeavesNoFile)
{
    const auto out = dir.getChildFile ("out.wav");
    const std::string program = SELVANE_RENDER_PATH, target = out.getFullPathName().toStdString();
    // The renderer is forked by hand instead of through runRender, so the test holds its pid and
    // can signal it mid-render.
    const pid_t pid = fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        // The child's output goes to /dev/null. If execl fails, _exit(127) ends the child without
        // running the parent's exit handlers.
        const int devNull = ::open ("/dev/null", O_WRONLY);
        ::dup2 (devNull, STDOUT_FILENO);
        ::dup2 (devNull, STDERR_FILENO);
        // A 96 kHz demo with an hour of tail is still writing when the signal arrives.
        execl (program.c_str(), program.c_str(), "--demo", "--rate", "96000", "--tail", "3600", target.c_str(), (char*) nullptr);
        _exit (127);
    }
    // Wait (up to 30 s) until the render has its temporary file, then stop it.
    bool writing = false;
    // Polls every 100 ms, up to 300 times. The directory starts empty, so the first file to appear
    // is the renderer's.
    for (int i = 0; i < 300 && ! writing; ++i)
    {
        writing = dir.getNumberOfChildFiles (juce::File::findFiles) > 0;
        if (! writing)
            juce::Thread::sleep (100);
    }
    ::kill (pid, SIGTERM);
    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    ASSERT_TRUE (writing) << "the render never began its file";
    // The status must show that SIGTERM ended the process, and the directory must still be empty
    // afterwards.
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGTERM) << "status " << status;
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the temporary file was left";
    EXPECT_FALSE (out.exists());
}

// Each exit status --help names is the one the table of bad inputs expects.
TEST_F (RenderTool, HelpListsEachExitStatus)
{
    const auto help = runRender ({ "--help" }).output;
    // Each line is two spaces, the status, two spaces and its meaning, matching the groups in the
    // table of bad commands.
    for (const char* line : { "  0  rendered", "  2  the command line is not understood", "  3  a value beyond its range",
                              "  4  the input cannot be rendered", "  5  a state file or preset cannot be read",
                              "  6  an output file cannot be written" })
        EXPECT_TRUE (help.contains (line)) << line;
}

// What the manual says of the tail: "until they have died away, at most 30 s"
// and "a tail cut while it still sounds fades out over its last 20 ms".
TEST_F (RenderTool, TheManualsTailFiguresHold)
{
    std::ifstream file (SELVANE_MANUAL);
    std::stringstream text;
    text << file.rdbuf();
    // Newlines become spaces, so a sentence wrapped across lines in the manual still matches.
    auto manual = juce::String (text.str()).replace ("\n", " ");
    EXPECT_TRUE (manual.contains ("ring out until they have died away, at most 30 s")) << "the manual no longer says so";
    EXPECT_TRUE (manual.contains ("a tail cut while it still sounds fades out over its last 20 ms")) << "the manual no longer says so";

    const auto in = writeWav ("in.wav", impulse (1, 800, 10, 0.9f), 8000.0, 16);
    const auto out = dir.getChildFile ("out.wav");
    // No Mode is given, so 20 ms picks the mode whose range holds it. At 110 % the loop never
    // dies, so the default 30 s limit ends it.
    const auto result = runRender ({ "--set", "DelayFeedback=110%", "--set", "DelayTime=20ms", in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("at the tail's limit, 30 s after the input: its last 20 ms fade out")) << result.output;
    const auto audio = read (out);
    // 800 input samples plus 30 s at 8 kHz (240000 samples) gives 240800.
    ASSERT_EQ (audio.getNumSamples(), 800 + 30 * 8000);
    const int fade = 160;
    const int end = audio.getNumSamples();
    EXPECT_GT (audio.getMagnitude (0, end - 2 * fade, fade), 0.5f) << "still loud before the fade";
    // The last 40 samples, the final quarter of the 160-sample fade, must be under half the level
    // of the window just before the fade.
    EXPECT_LT (audio.getMagnitude (0, end - fade / 4, fade / 4), 0.5f * audio.getMagnitude (0, end - 2 * fade, fade));
    EXPECT_EQ (audio.getSample (0, end - 1), 0.0f);
}

// A render starts on a fresh instance, which starts settled: --no-preroll,
// which once asked for a fresh instance, changes nothing, and with the
// defaults the echo of a click at 0.5 s comes 100 ms after it, to the sample.
TEST_F (RenderTool, NoPrerollGivesTheSameBytesAsWithout)
{
    // A click at sample 24000, 0.5 s into one second at 48 kHz, written as 32-bit.
    const auto stereo = writeWav ("in.wav", impulse (2, 48000, 24000, 0.8f), 48000.0, 32);
    // The first case is the defaults. The others vary the mode, channel count, block size, sync, a
    // preset and a loop above 100 % feedback.
    const juce::StringArray cases[] = {
        {},
        { "--set", "Mode=short", "--set", "DelayTime=80ms", "--set", "DelayFeedback=90%", "--set", "HighCut=2kHz" },
        { "--set", "Mode=long", "--set", "DelayTime=1.5s", "--channels", "1", "--block", "1000" },
        { "--bpm", "128", "--set", "DelayTime=1/8d", "--set", "PingPong=100%", "--set", "Balance=20%" },
        { "--preset", "Dub Throw", "--set", "Gain=-3dB" },
        { "--set", "DelayFeedback=110%", "--set", "LowCut=300Hz", "--set", "DryWet=100%" },
    };
    for (const auto& settings : cases)
    {
        juce::MemoryBlock renders[2];
        for (int which = 0; which < 2; ++which)
        {
            auto args = settings;
            // Pass 1 differs from pass 0 only by --no-preroll.
            if (which == 1)
                args.add ("--no-preroll");
            const auto out = dir.getChildFile ("out" + juce::String (which) + ".wav");
            args.addArray (juce::StringArray { "--tail", "1", stereo.getFullPathName(), out.getFullPathName() });
            const auto result = runRender (args);
            ASSERT_EQ (result.exitCode, 0) << args.joinIntoString (" ") << ": " << result.output;
            ASSERT_TRUE (out.loadFileAsData (renders[which]));
        }
        EXPECT_TRUE (renders[0] == renders[1]) << settings.joinIntoString (" ");

        if (settings.isEmpty())
        {
            const auto heard = read (dir.getChildFile ("out0.wav"));
            int echo = -1;
            // The first sample after the click louder than 0.01 marks the echo, and 4800 samples
            // is 100 ms at 48 kHz.
            for (int i = 24001; i < heard.getNumSamples() && echo < 0; ++i)
                if (std::abs (heard.getSample (0, i)) > 0.01f)
                    echo = i - 24000;
            EXPECT_EQ (echo, 4800) << "the defaults' 100 ms from the first block";
        }
    }

    const auto help = runRender ({ "--help" }).output;
    EXPECT_TRUE (help.contains ("--no-preroll") && help.contains ("the same as without it")) << help;
}
