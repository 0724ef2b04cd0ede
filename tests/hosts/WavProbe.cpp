// Test helper for the shell-driven host tests:
//   selvane-wav-probe impulse FILE RATE SECONDS AT_SECONDS   writes a stereo float WAV with one impulse
//   selvane-wav-probe click FILE RATE CHANNELS SECONDS AT_SECONDS
//                                                           the same with 1 or 2 channels, or "left": stereo
//                                                           with the click on the left only
//   selvane-wav-probe echo FILE                              prints where the input impulse and its
//                                                           first echo are, in samples, and their levels
//   selvane-wav-probe compare EXPECTED ACTUAL [--tolerance X] [--channels N]
//                                                           lines ACTUAL up with EXPECTED and compares them
//                                                           sample by sample (see compare() below)

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace
{
int writeClick (const juce::File& file, double rate, const juce::String& channels, double seconds, double at)
{
    const bool leftOnly = channels == "left";
    const int numChannels = leftOnly ? 2 : channels.getIntValue();
    const auto length = (int) std::llround (rate * seconds);
    const auto position = (int) std::llround (rate * at);
    if ((numChannels != 1 && numChannels != 2) || rate <= 0.0 || length <= 0 || position < 0 || position >= length)
    {
        std::fprintf (stderr, "click: 1, 2 or left channels, a positive rate and length, the click inside\n");
        return 2;
    }

    juce::AudioBuffer<float> audio (numChannels, length);
    audio.clear();
    for (int channel = 0; channel < (leftOnly ? 1 : numChannels); ++channel)
        audio.setSample (channel, position, 0.8f);

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) numChannels, 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) ? 0 : 1;
}

struct WavContents
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
};

std::optional<WavContents> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    std::unique_ptr<juce::AudioFormatReader> reader (stream != nullptr ? wav.createReaderFor (stream.release(), true) : nullptr);
    if (reader == nullptr)
    {
        std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
        return {};
    }
    WavContents contents;
    contents.rate = reader->sampleRate;
    contents.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&contents.audio, 0, contents.audio.getNumSamples(), 0, true, true);
    return contents;
}

int findEcho (const juce::File& file)
{
    const auto contents = readWav (file);
    if (! contents)
        return 1;
    const auto& audio = contents->audio;

    // The dry impulse is the first loud sample; the echo the loudest one a
    // little later (the input's own sample is skipped).
    int impulse = -1;
    for (int i = 0; i < audio.getNumSamples() && impulse < 0; ++i)
        if (std::abs (audio.getSample (0, i)) > 0.3f)
            impulse = i;
    if (impulse < 0)
    {
        std::printf ("no impulse\n");
        return 1;
    }
    int echo = impulse + 5;
    for (int i = impulse + 5; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (0, i)) > std::abs (audio.getSample (0, echo)))
            echo = i;
    std::printf ("impulse %d %.4f echo %d %.4f delay %d\n", impulse, audio.getSample (0, impulse), echo,
                 audio.getSample (0, echo), echo - impulse);
    return 0;
}

// The first sample, in any of the first numChannels channels, that reaches a
// tenth of the loudest one: the click's dry sound for a click input. Hosts
// start their output at different moments; this is what lines files up.
std::optional<int> firstLoudSample (const juce::AudioBuffer<float>& audio, int numChannels)
{
    float peak = 0.0f;
    for (int channel = 0; channel < numChannels; ++channel)
        peak = std::max (peak, audio.getMagnitude (channel, 0, audio.getNumSamples()));
    if (! (peak > 0.0f))
        return {};
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < numChannels; ++channel)
            if (std::abs (audio.getSample (channel, i)) >= 0.1f * peak)
                return i;
    return {};
}

// Lines ACTUAL up with EXPECTED by their first loud samples and compares every
// sample of EXPECTED with the one at the same place in ACTUAL. Prints the
// offset (how much later ACTUAL starts) and the largest difference; fails
// when that exceeds the tolerance (0: bit-exact), when ACTUAL does not hold
// all of EXPECTED after the offset, or when the rates or channels differ.
// --channels N compares the first N channels of each (both need as many).
int compare (const juce::File& expectedFile, const juce::File& actualFile, float tolerance, std::optional<int> channelsToCompare)
{
    const auto expected = readWav (expectedFile);
    const auto actual = readWav (actualFile);
    if (! expected || ! actual)
        return 1;
    const auto& e = expected->audio;
    const auto& a = actual->audio;

    if (expected->rate != actual->rate)
    {
        std::printf ("FAIL: %g Hz expected, %g Hz in %s\n", expected->rate, actual->rate,
                     actualFile.getFileName().toRawUTF8());
        return 1;
    }
    const int numChannels = channelsToCompare.value_or (e.getNumChannels());
    if (e.getNumChannels() < numChannels || a.getNumChannels() < numChannels
        || (! channelsToCompare && a.getNumChannels() != numChannels))
    {
        std::printf ("FAIL: %d channel(s) expected, %d in %s (%d to compare)\n", e.getNumChannels(),
                     a.getNumChannels(), actualFile.getFileName().toRawUTF8(), numChannels);
        return 1;
    }

    const auto expectedStart = firstLoudSample (e, numChannels);
    const auto actualStart = firstLoudSample (a, numChannels);
    if (! expectedStart || ! actualStart)
    {
        std::printf ("FAIL: %s is silent\n", (! expectedStart ? expectedFile : actualFile).getFileName().toRawUTF8());
        return 1;
    }
    const int offset = *actualStart - *expectedStart;

    float largest = 0.0f;
    int largestAt = 0, largestChannel = 0, missing = 0;
    std::optional<int> firstDifference;
    for (int i = 0; i < e.getNumSamples(); ++i)
    {
        const int j = i + offset;
        if (j < 0 || j >= a.getNumSamples())
        {
            ++missing;
            continue;
        }
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const float difference = std::abs (e.getSample (channel, i) - a.getSample (channel, j));
            if (! firstDifference && ! (difference <= tolerance))
                firstDifference = i;
            if (difference > largest || std::isnan (difference))
            {
                largest = std::isnan (difference) ? INFINITY : difference;
                largestAt = i;
                largestChannel = channel;
            }
        }
    }

    const int compared = e.getNumSamples() - missing;
    std::printf ("offset %d samples (%.4f s); compared %d samples x %d channel(s); largest difference %.9g",
                 offset, offset / expected->rate, compared, numChannels, (double) largest);
    if (largest > 0.0f)
        std::printf (" (%.1f dBFS) at sample %d of channel %d: expected %.9g, got %.9g",
                     20.0 * std::log10 ((double) largest), largestAt, largestChannel,
                     (double) e.getSample (largestChannel, largestAt),
                     (double) a.getSample (largestChannel, largestAt + offset));
    std::printf ("\n");
    if (firstDifference)
        std::printf ("the first sample beyond the tolerance: %d (%.4f s)\n", *firstDifference, *firstDifference / expected->rate);

    if (missing > 0)
    {
        std::printf ("FAIL: %s lacks %d of the %d samples expected\n", actualFile.getFileName().toRawUTF8(), missing,
                     e.getNumSamples());
        return 1;
    }
    if (! (largest <= tolerance))
    {
        std::printf ("FAIL: the largest difference exceeds %g\n", (double) tolerance);
        return 1;
    }
    return 0;
}

int compareCommand (int argc, char* argv[])
{
    float tolerance = 0.0f;
    std::optional<int> channels;
    for (int i = 4; i < argc; ++i)
    {
        const juce::String option = argv[i];
        if (i + 1 >= argc)
            return 2;
        if (option == "--tolerance")
            tolerance = (float) juce::String (argv[++i]).getDoubleValue();
        else if (option == "--channels")
            channels = juce::String (argv[++i]).getIntValue();
        else
            return 2;
    }
    if (channels && (*channels < 1 || *channels > 2))
        return 2;
    return compare (juce::File (argv[2]), juce::File (argv[3]), tolerance, channels);
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::String command = argc > 1 ? argv[1] : "";
    int status = 2;
    if (command == "impulse" && argc == 6)
        status = writeClick (juce::File (argv[2]), atof (argv[3]), "2", atof (argv[4]), atof (argv[5]));
    else if (command == "click" && argc == 7)
        status = writeClick (juce::File (argv[2]), atof (argv[3]), argv[4], atof (argv[5]), atof (argv[6]));
    else if (command == "echo" && argc == 3)
        status = findEcho (juce::File (argv[2]));
    else if (command == "compare" && argc >= 4)
        status = compareCommand (argc, argv);
    if (status == 2)
        std::fprintf (stderr, "usage: selvane-wav-probe impulse FILE RATE SECONDS AT | click FILE RATE 1|2|left SECONDS AT\n"
                              "       | echo FILE | compare EXPECTED ACTUAL [--tolerance X] [--channels N]\n");
    return status;
}
