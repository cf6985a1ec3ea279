// render_voice: plays one note on one voice and writes it to a WAV file.
//
//   render_voice --out note.wav [--note 60] [--velocity 1] [--hold 1.0]
//                [--seconds 2.0] [--rate 48000] [--bpm 120]
//                [--set field=value]... [--cable source,destination,depth]...
//
// The note is held for --hold seconds and then released; the file is
// --seconds long, mono, 32-bit float. Fields are the SynthSettings names
// (cutoff=900, osc1Wave=3, step3=7, ...). Prints peak, RMS and a pitch
// estimate so a render can be judged by numbers too.

#include "voice/Voice.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using tesk::SynthSettings;

struct Field
{
    const char* name;
    float SynthSettings::*floatField;
    int32_t SynthSettings::*intField;
    bool SynthSettings::*boolField;
};

// The # operator turns the member name into the entry's name, so the table's spelling is the one
// typed after --set. The three macros are undefined once the table is built.
#define F(n)                                                                                                           \
 Field                                                                                                                 \
 {                                                                                                                     \
#  n, &SynthSettings::n, nullptr, nullptr                                                                              \
 }
#define I(n)                                                                                                           \
 Field                                                                                                                 \
 {                                                                                                                     \
#  n, nullptr, &SynthSettings::n, nullptr                                                                              \
 }
#define B(n)                                                                                                           \
 Field                                                                                                                 \
 {                                                                                                                     \
#  n, nullptr, nullptr, &SynthSettings::n                                                                              \
 }

// applySetting searches this table in order. A name that is not here and not of the form stepN is
// rejected.
const Field fields[] = {
    I (osc1Wave),       I (osc2Wave),     F (osc1Semitones), F (osc2Semitones), F (osc2Tune),   F (pulseWidth1),
    F (pulseWidth2),    F (drift),        B (hardSync),      F (osc1Level),     F (osc2Level),  F (subLevel),
    F (noiseLevel),     F (mixerDrive),   F (cutoff),        F (resonance),     F (filterEnv),  F (keyTrack),
    F (attack),         F (decay),        F (sustain),       F (release),       F (lfoRate),    F (lfoShape),
    F (sampleHoldRate), F (attenuverter), F (hpf),           F (reverbMix),     F (reverbSize), F (output),
    F (glide),          B (seqEnable),    I (seqLength),     F (seqStepBeats),  F (seqGate),
};

#undef F
#undef I
#undef B

// Splits at the first '=' and parses the rest with atof, so a value that is not a number becomes 0
// rather than an error. Returns false only for a missing '=', an unknown name or a step number out
// of range.
bool applySetting (SynthSettings& s, const std::string& assignment)
{
    const auto eq = assignment.find ('=');
    if (eq == std::string::npos)
        return false;

    const std::string name = assignment.substr (0, eq);
    const double value = std::atof (assignment.c_str() + eq + 1);

    // Any name beginning "step" with more characters after it is taken as a sequencer step. For
    // example, step3=7 sets steps[2] to 7. step0, step17 and stepx are rejected, since atoi gives
    // 0 for "x".
    if (name.rfind ("step", 0) == 0 && name.size() > 4)
    {
        const int n = std::atoi (name.c_str() + 4);
        if (n < 1 || n > 16)
            return false;
        // The cast truncates toward zero, so step1=6.9 stores 6.
        s.steps[n - 1] = static_cast<int32_t> (value);
        return true;
    }

    for (const auto& f : fields)
    {
        if (name != f.name)
            continue;
        // A bool field is true only above 0.5, so both 0 and 0.4 set it false.
        if (f.floatField != nullptr)
            s.*(f.floatField) = static_cast<float> (value);
        else if (f.intField != nullptr)
            s.*(f.intField) = static_cast<int32_t> (value);
        else
            s.*(f.boolField) = value > 0.5;
        return true;
    }

    return false;
}

// sscanf must convert all three comma-separated numbers, or the cable is left untouched and false
// is returned. Text after the third number is ignored.
bool parseCable (const std::string& text, tesk::Cable& cable)
{
    int source = 0, destination = 0;
    float depth = 0.0f;
    if (std::sscanf (text.c_str(), "%d,%d,%f", &source, &destination, &depth) != 3)
        return false;
    cable.source = source;
    cable.destination = destination;
    cable.depth = depth;
    return true;
}

template <typename T>
void put (std::ofstream& out, T value)
{
    // WAV fields are little-endian, and the raw bytes are written as they sit in memory.
    out.write (reinterpret_cast<const char*> (&value), sizeof (value)); // little-endian host
}

// Writes a 44-byte header followed by the samples as they are.
bool writeWav (const std::string& path, const std::vector<float>& samples, int rate)
{
    std::ofstream out (path, std::ios::binary);
    if (! out)
        return false;

    const auto dataBytes = static_cast<uint32_t> (samples.size() * sizeof (float));
    out.write ("RIFF", 4);
    // The RIFF size counts everything after this field: 36 bytes of header plus the data, which is
    // the file size minus 8.
    put<uint32_t> (out, 36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    put<uint32_t> (out, 16);
    put<uint16_t> (out, 3); // IEEE float
    // One channel, so both the byte rate and the block alignment are 4 bytes per frame. At 48000
    // Hz the byte rate is 192000.
    put<uint16_t> (out, 1);
    put<uint32_t> (out, static_cast<uint32_t> (rate));
    put<uint32_t> (out, static_cast<uint32_t> (rate) * 4);
    put<uint16_t> (out, 4);
    put<uint16_t> (out, 32);
    out.write ("data", 4);
    put<uint32_t> (out, dataBytes);
    out.write (reinterpret_cast<const char*> (samples.data()), static_cast<std::streamsize> (dataBytes));
    // The stream's failure state is sticky, so a failure in any earlier write makes this false.
    return static_cast<bool> (out);
}

// Returns 2 so that each caller can return it directly as the exit status.
int usage()
{
    std::fprintf (stderr,
                  "usage: render_voice --out file.wav [--note 60] [--velocity 1] [--hold 1.0] [--seconds 2.0]\n"
                  "                    [--rate 48000] [--bpm 120] [--set field=value]... [--cable src,dst,depth]...\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    std::string outPath;
    int note = 60;
    float velocity = 1.0f;
    double hold = 1.0, seconds = 2.0, bpm = 120.0;
    int rate = 48000;
    SynthSettings settings;
    std::vector<tesk::Cable> cables;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Every option takes a value, so a final option with no value is a usage error. The ++i
        // below consumes the value.
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];

        if (arg == "--out")
            outPath = value;
        else if (arg == "--note")
            note = std::atoi (value.c_str());
        else if (arg == "--velocity")
            velocity = static_cast<float> (std::atof (value.c_str()));
        else if (arg == "--hold")
            hold = std::atof (value.c_str());
        else if (arg == "--seconds")
            seconds = std::atof (value.c_str());
        else if (arg == "--rate")
            rate = std::atoi (value.c_str());
        else if (arg == "--bpm")
            bpm = std::atof (value.c_str());
        else if (arg == "--set")
        {
            if (! applySetting (settings, value))
            {
                std::fprintf (stderr, "unknown setting: %s\n", value.c_str());
                return 2;
            }
        }
        else if (arg == "--cable")
        {
            tesk::Cable cable;
            if (! parseCable (value, cable))
                return usage();
            cables.push_back (cable);
        }
        else
            return usage();
    }

    // Checks only the output path, the rate, the length and the tempo; note, velocity and hold are
    // passed on as given. Written as !(bpm > 1.0) so that a NaN tempo is also rejected.
    if (outPath.empty() || rate < 8000 || seconds <= 0.0 || seconds > 600.0 || ! (bpm > 1.0))
        return usage();

    auto voice = std::make_unique<tesk::Voice>(); // half a megabyte: never on the stack
    voice->prepare (rate);
    voice->settings = settings;
    voice->setCables (cables);
    voice->bpm = bpm;
    voice->noteOn (note, velocity);

    // Both are truncated to whole samples. With the defaults, total is 2.0 × 48000 = 96000 and
    // releaseAt is 48000. If hold is at least seconds, releaseAt is never reached and the note is
    // never released.
    const auto total = static_cast<size_t> (seconds * rate);
    const auto releaseAt = static_cast<size_t> (hold * rate);
    std::vector<float> samples (total);

    double sumSquares = 0.0;
    float peak = 0.0f;
    size_t nonFinite = 0, upwardCrossings = 0;
    float previous = 0.0f;

    for (size_t i = 0; i < total; ++i)
    {
        // The release happens before the sample at releaseAt is rendered, so that sample is the
        // first one after noteOff.
        if (i == releaseAt)
            voice->noteOff (note);

        const float x = voice->renderSample();
        samples[i] = x;

        // A non-finite sample is still written to the file, but it is left out of the peak, the
        // RMS and the crossing count, and it does not become the previous sample.
        if (! std::isfinite (x))
        {
            ++nonFinite;
            continue;
        }
        peak = std::fmax (peak, std::fabs (x));
        sumSquares += static_cast<double> (x) * x;
        // Counts rises from below zero to zero or above, only while the note is held. Since
        // previous starts at 0, the first sample can never count.
        if (i < releaseAt && previous < 0.0f && x >= 0.0f)
            ++upwardCrossings;
        previous = x;
    }

    if (! writeWav (outPath, samples, rate))
    {
        std::fprintf (stderr, "cannot write %s\n", outPath.c_str());
        return 1;
    }

    // Crossings are only counted inside the file, so the divisor is capped at its length. For
    // example, 440 crossings over a 1.0 s hold print as 440.0 per second, roughly the pitch of a
    // simple wave.
    const double heldSeconds = std::fmin (hold, seconds);
    // The peak is floored at 1e-12 before the logarithm, so a silent render prints -240 dBFS
    // instead of -inf. The RMS divides by every sample, non-finite ones included.
    std::printf ("%s: %zu samples at %d Hz, peak %.4f (%.1f dBFS), RMS %.4f, non-finite %zu, "
                 "about %.1f upward zero crossings per second while held\n",
                 outPath.c_str(), total, rate, peak, 20.0 * std::log10 (std::fmax (peak, 1e-12f)),
                 std::sqrt (sumSquares / static_cast<double> (total)), nonFinite,
                 heldSeconds > 0.0 ? static_cast<double> (upwardCrossings) / heldSeconds : 0.0);
    // The run fails with status 1 if any sample was non-finite, even though the file has already
    // been written.
    return nonFinite == 0 ? 0 : 1;
}
