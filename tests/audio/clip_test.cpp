/*
 * Checks how sounds are made and found: JSON recipes are turned into samples, WAV files are
 * written and read back, and a library looks up either kind by name. Samples are judged by
 * measuring them, with zero crossings standing for pitch and peaks for loudness, over ranges
 * counted in frames. A recipe that names no rate gets 48000 frames a second, and the frame numbers
 * here rest on that. A failed load tests false and carries its reason in error. The tests of
 * shipped sounds read the real data folder, so editing a recipe there can fail them with no code
 * changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/clip_library.h"
#include "engine/audio/clip_recipe.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

// The environment variable goes before the source tree's own data folder, which is used when the
// variable is not set.
std::string dataDir() {
  const char* env = std::getenv("KESTREL_DATA_DIR");
  return std::string(env ? env : KESTREL_SOURCE_DIR "/data") + "/audio";
}

// A failed recipe is only noted here, since ASSERT cannot be used in a function that returns a
// value. The caller then gets whatever clip the load holds.
AudioClipPtr make(const std::string& json) {
  auto load = synthesizeClip(json, "test", "test.json");
  EXPECT_TRUE(load) << load.error;
  return load.clip;
}

// Counts sign changes in the first channel from one frame up to, but not including, the other. A
// sample of exactly 0 counts as positive. A tone crosses twice in each cycle, so one second of it
// gives about twice its frequency.
int zeroCrossings(const AudioClip& c, int64_t from, int64_t to) {
  int n = 0;
  for (int64_t i = from + 1; i < to; ++i) n += (c.sample(i - 1, 0) < 0) != (c.sample(i, 0) < 0);
  return n;
}

// The loudest sample of the first channel, whatever its sign; the frame at the end of the range is
// left out, and an empty range gives 0.
float peakOf(const AudioClip& c, int64_t from, int64_t to) {
  float p = 0;
  for (int64_t i = from; i < to; ++i) p = std::max(p, std::fabs(c.sample(i, 0)));
  return p;
}

TEST(ClipRecipe, OscillatorsGlidesEnvelopesAndRepeats) {
  // 1 s of a 1 kHz sine: 2000 zero crossings.
  auto tone = make(R"({"length": 1, "layers": [{"wave": "sine", "frequency": 1000}]})");
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->frames(), 48000);
  EXPECT_FLOAT_EQ(tone->length(), 1.0f);
  // The margin of 2 leaves room for a crossing that falls on either end of the range.
  EXPECT_NEAR(zeroCrossings(*tone, 0, 48000), 2000, 2);

  // An exponential glide from 200 Hz to 800 Hz passes 400 Hz half-way.
  auto glide = make(R"({"length": 1, "layers": [{"wave": "square", "frequency": 200,
                        "frequencyEnd": 800}]})");
  // The range is 960 frames, or 0.02 s, around the middle frame 24000, where 400 Hz gives 16
  // crossings. A linear glide would be at 500 Hz there and give 20, outside the margin.
  EXPECT_NEAR(zeroCrossings(*glide, 23520, 24480), 2 * 400 * 0.02, 2);

  // A struck sound: peak right after its attack, gone after its decay.
  auto hit = make(R"({"length": 0.5, "layers": [{"wave": "noise",
                      "envelope": {"attack": 0.001, "decay": 0.1}}]})");
  EXPECT_GT(peakOf(*hit, 0, 480), 0.5f);
  // Attack and decay together last 0.101 s, which is 4848 frames, so from frame 4900 on the clip
  // must be exactly silent.
  EXPECT_EQ(peakOf(*hit, 4900, 24000), 0.0f);

  // Three strikes 0.1 s apart, each at half the gain of the one before.
  auto echo = make(R"({"length": 0.4, "layers": [{"wave": "square", "frequency": 100,
                       "duration": 0.02, "repeat": {"count": 3, "interval": 0.1, "gainStep": 0.5}}]})");
  // Strikes start at frames 0, 4800 and 9600 and last 0.02 s, or 960 frames, which gives the three
  // ranges.
  float p0 = peakOf(*echo, 0, 960), p1 = peakOf(*echo, 4800, 5760), p2 = peakOf(*echo, 9600, 10560);
  EXPECT_NEAR(p1 / p0, 0.5f, 0.01f);
  EXPECT_NEAR(p2 / p0, 0.25f, 0.01f);
  // A fourth strike would begin at frame 14400: the count of 3 includes the first one.
  EXPECT_EQ(peakOf(*echo, 14400, 19200), 0.0f);
}

TEST(ClipRecipe, FiltersShapeTheSpectrum) {
  // The filter text is pasted into the layer's object, so it begins with its own comma, and an
  // empty text leaves the noise as it is.
  auto crossingsWith = [](const char* filter) {
    auto clip = make(std::string(R"({"length": 1, "layers": [{"wave": "noise")") + filter + "}]}");
    return zeroCrossings(*clip, 0, clip->frames());
  };
  int raw = crossingsWith("");
  int low = crossingsWith(R"(, "filter": {"type": "lowpass", "cutoff": 500})");
  int high = crossingsWith(R"(, "filter": {"type": "highpass", "cutoff": 8000})");
  // Noise has no pitch, but its crossings show where its energy lies: without the high part it
  // crosses zero far less often.
  EXPECT_LT(low, raw / 10);
  EXPECT_GT(high, low * 10);

  // 1 kHz and 4 kHz together cross zero as the 4 kHz does; a narrow band at 1 kHz keeps 1 kHz.
  auto twoTones = [](const char* filter) {
    // Both layers get the same filter, so each tone is filtered as it would be in the finished
    // mix.
    auto clip =
        make(std::string(R"({"length": 1, "layers": [)") + R"({"wave": "sine", "frequency": 1000)" +
             filter + "}, " + R"({"wave": "sine", "frequency": 4000)" + filter + "}]}");
    return zeroCrossings(*clip, 4800, clip->frames());  // past the filter's settling
  };
  // Leaving out the first 4800 frames leaves 0.9 s. The 4 kHz tone crosses 8000 times a second,
  // which makes 7200, and the 1 kHz tone left by the band makes 1800.
  EXPECT_NEAR(twoTones(""), 0.9 * 8000, 20);
  EXPECT_NEAR(twoTones(R"(, "filter": {"type": "bandpass", "cutoff": 1000, "q": 8})"), 0.9 * 2000,
              20);
}

TEST(ClipRecipe, SameRecipeSameSamplesAndLoopsWrapTheirTails) {
  const char* recipe = R"({"length": 0.2, "seed": 9, "channels": 2, "loop": true, "layers": [
      {"wave": "noise", "start": 0.15, "duration": 0.1, "pan": 1}]})";
  // The recipe is rendered twice, and even its noise must come out identical, sample for sample.
  auto a = make(recipe), b = make(recipe);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->samples(), b->samples());
  EXPECT_EQ(a->channels(), 2);
  // The layer runs 0.05 s past the end: that part lands at the start, panned right.
  float right = 0;
  // The layer starts at frame 7200 and ends at 12000, but the clip has only 9600 frames. The last
  // 2400 therefore wrap round to the start, and the first 2000 of them are read here.
  for (int64_t i = 0; i < 2000; ++i) right = std::max(right, std::fabs(a->sample(i, 1)));
  EXPECT_GT(right, 0.1f);
  EXPECT_EQ(a->sample(2400 + 100, 0), 0.0f);  // silent between tail and strike
}

struct NoteCase {
  const char* note;
  // 0 is the answer expected for text that is not a note.
  float hz;
};

TEST(ClipRecipe, NoteNames) {
  // A sharp and the flat above it give the same pitch, and A-1 lies five octaves under A4: 440 /
  // 32 = 13.75. Refused are a letter outside the scale, a missing octave, an octave of 44 and a
  // small letter.
  for (const NoteCase& c : {NoteCase{"A4", 440}, NoteCase{"A3", 220}, NoteCase{"C4", 261.626f},
                            NoteCase{"C#4", 277.183f}, NoteCase{"Db4", 277.183f},
                            NoteCase{"Bb1", 58.270f}, NoteCase{"A-1", 13.75f}, NoteCase{"H2", 0},
                            NoteCase{"A", 0}, NoteCase{"A44", 0}, NoteCase{"a4", 0}})
    EXPECT_NEAR(noteFrequency(c.note), c.hz, 0.01f) << c.note;
}

struct BadRecipe {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // differ from row to row.
  const char* name;
  const char* json;
  const char* mentions;
};

class ClipRecipeErrors : public ::testing::TestWithParam<BadRecipe> {};

TEST_P(ClipRecipeErrors, NameTheFileAndTheEntry) {
  // The path serves the messages only, as the recipe itself is passed in as text.
  auto load = synthesizeClip(GetParam().json, "x", "data/audio/bad.json");
  ASSERT_FALSE(load);
  EXPECT_NE(load.error.find("data/audio/bad.json: "), std::string::npos) << load.error;
  EXPECT_NE(load.error.find(GetParam().mentions), std::string::npos) << load.error;
}

// Entries are counted from 0, so layers[1] is the second layer. The row with 'lenght' has empty
// layers as well, which means the unknown key must be reported first. At 8000 samples a second the
// highest frequency that can be held is 4000 Hz, so a cutoff of 6000 is out of range.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipRecipeErrors,
    ::testing::Values(
        BadRecipe{"NotJson", R"({"length": )", "parse error"},
        BadRecipe{"NoLength", R"({"layers": [{"wave": "sine"}]})", "missing 'length'"},
        BadRecipe{"LengthTooLong", R"({"length": 600, "layers": [{"wave": "sine"}]})",
                  "'length' must lie in"},
        BadRecipe{"NoLayers", R"({"length": 1})", "non-empty 'layers'"},
        BadRecipe{"UnknownTopKey", R"({"length": 1, "lenght": 2, "layers": []})",
                  "unknown key 'lenght'"},
        BadRecipe{"UnknownWave", R"({"length": 1, "layers": [{"wave": "sin"}]})",
                  "layers[0]: unknown wave 'sin'"},
        BadRecipe{"UnknownFilter",
                  R"({"length": 1, "layers": [{"wave": "noise"}, {"wave": "noise",
                      "filter": {"type": "lowpas"}}]})",
                  "layers[1].filter: unknown type 'lowpas'"},
        BadRecipe{"CutoffAboveNyquist",
                  R"({"length": 1, "sampleRate": 8000, "layers": [{"wave": "noise",
                      "filter": {"type": "lowpass", "cutoff": 6000}}]})",
                  "layers[0].filter: 'cutoff' must lie in"},
        BadRecipe{"NegativeDecay",
                  R"({"length": 1, "layers": [{"wave": "noise", "envelope": {"decay": -1}}]})",
                  "layers[0].envelope: 'decay'"},
        BadRecipe{"BadNote",
                  R"({"length": 1, "layers": [{"wave": "saw", "notes": [{"note": "C4"},
                      {"note": "X9"}]}]})",
                  "layers[0].notes[1]: 'X9' is not a note"},
        BadRecipe{"RepeatCount",
                  R"({"length": 1, "layers": [{"wave": "saw", "repeat": {"count": 0}}]})",
                  "layers[0].repeat: 'count' must lie in 1..256"},
        BadRecipe{"StereoOnly", R"({"length": 1, "channels": 6, "layers": [{"wave": "saw"}]})",
                  "'channels' must be a whole number in 1..2"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(ShippedSounds, EveryRecipeMakesAnAudibleBoundedClip) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir())) {
    if (entry.path().extension() != ".json") continue;
    auto load = loadClipRecipe(entry.path().string());
    ASSERT_TRUE(load) << load.error;
    EXPECT_EQ(load.clip->name(), entry.path().stem().string());
    float peak = 0;
    // Goes through the samples of all channels, unlike peakOf, which hears only the first.
    for (float s : load.clip->samples()) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.2f) << entry.path();
    EXPECT_LE(peak, 1.0f) << entry.path();
    ++count;
  }
  // Guards against a wrong or empty folder, where the loop would find nothing to check and the
  // test would pass.
  EXPECT_GE(count, 15);
}

// Coarse checks that the sounds have the shape of what they are called.
struct SoundShape {
  const char* name;
  float minLength, maxLength;
  float attackWithin;  // s: the loudest moment comes this early (struck sounds)
  // Measured against the loudest sample of the whole clip: the last fifth must stay under a tenth
  // of it.
  bool diesAway;       // the last fifth is far quieter than the first
};

class ShippedSoundShapes : public ::testing::TestWithParam<SoundShape> {};

TEST_P(ShippedSoundShapes, LengthAttackAndDecay) {
  const SoundShape& s = GetParam();
  AudioClipLibrary library(dataDir());
  AudioClipPtr clip = library.clip(s.name);
  // clip() gives only the pointer, so the reason for a failure is fetched through get().
  ASSERT_TRUE(clip) << library.get(s.name).error;
  EXPECT_GE(clip->length(), s.minLength);
  EXPECT_LE(clip->length(), s.maxLength);
  int64_t n = clip->frames(), peakAt = 0;
  // Only a strictly louder sample moves the peak, so among equal ones the earliest counts as the
  // attack.
  float peak = 0;
  for (int64_t i = 0; i < n; ++i)
    if (std::fabs(clip->sample(i, 0)) > peak) peak = std::fabs(clip->sample(i, 0)), peakAt = i;
  EXPECT_LE(static_cast<float>(peakAt) / clip->sampleRate(), s.attackWithin);
  if (s.diesAway) {
    EXPECT_LT(peakOf(*clip, n * 4 / 5, n), 0.1f * peak);
  }
}

// music_bed may last 30 s and may peak anywhere within 30 s, so the attack limit does not bind it.
// As a loop it must not die away either.
INSTANTIATE_TEST_SUITE_P(Table, ShippedSoundShapes,
                         ::testing::Values(SoundShape{"gun_pistol", 0.3f, 1.0f, 0.01f, true},
                                           SoundShape{"gun_rifle", 0.3f, 1.2f, 0.01f, true},
                                           SoundShape{"gun_smg", 0.2f, 0.8f, 0.01f, true},
                                           SoundShape{"gun_shotgun", 0.5f, 1.5f, 0.01f, true},
                                           SoundShape{"gun_sniper", 0.8f, 2.0f, 0.01f, true},
                                           SoundShape{"gun_silenced", 0.1f, 0.5f, 0.01f, true},
                                           SoundShape{"reload_mag_out", 0.1f, 0.6f, 0.05f, true},
                                           SoundShape{"reload_mag_in", 0.1f, 0.6f, 0.05f, true},
                                           SoundShape{"reload_bolt", 0.2f, 0.8f, 0.4f, true},
                                           SoundShape{"dry_fire", 0.02f, 0.2f, 0.01f, true},
                                           SoundShape{"footstep_1", 0.1f, 0.4f, 0.02f, true},
                                           SoundShape{"footstep_4", 0.1f, 0.4f, 0.02f, true},
                                           SoundShape{"explosion", 1.5f, 5.0f, 0.1f, true},
                                           SoundShape{"ui_click", 0.02f, 0.15f, 0.01f, true},
                                           SoundShape{"pain_1", 0.2f, 0.8f, 0.2f, true},
                                           SoundShape{"music_bed", 4.0f, 30.0f, 30.0f, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(ShippedSounds, MusicBedLoopsWithoutASeam) {
  AudioClipLibrary library(dataDir());
  AudioClipPtr music = library.clip("music_bed");
  ASSERT_TRUE(music);
  EXPECT_EQ(music->channels(), 2);
  // Across the loop point the signal moves no more than it does between neighbours elsewhere.
  float largestStep = 0;
  // Covers each step between neighbours except the one from the last frame back to the first,
  // which is measured separately as the seam.
  for (int64_t i = 1; i < music->frames(); ++i)
    largestStep = std::max(largestStep, std::fabs(music->sample(i, 0) - music->sample(i - 1, 0)));
  float seam = std::fabs(music->sample(0, 0) - music->sample(music->frames() - 1, 0));
  EXPECT_LE(seam, largestStep);
}

TEST(ClipFiles, WavRoundTripAndErrors) {
  std::vector<float> samples;
  // Samples alternate between left and right, with different gains and opposite signs, so swapped
  // or blended channels would not match. The 2000 samples make 1000 stereo frames.
  for (int i = 0; i < 2000; ++i) samples.push_back(std::sin(i * 0.05f) * (i % 2 ? 0.5f : -0.25f));
  AudioClip stereo("tmp", 22050, 2, samples);
  const test_support::TempDir tmp;
  std::string path = (tmp / "roundtrip.wav").string();
  ASSERT_TRUE(writeWavFile(stereo, path));

  auto load = loadWavClip(path);
  ASSERT_TRUE(load) << load.error;
  EXPECT_EQ(load.clip->name(), "roundtrip") << "named by the file stem";
  EXPECT_EQ(load.clip->channels(), 2);
  EXPECT_EQ(load.clip->sampleRate(), 22050);
  EXPECT_EQ(load.clip->frames(), 1000);
  // The margin allows for rounding in the file; 1/16000 is about two steps of a 16-bit sample.
  for (size_t i = 0; i < samples.size(); ++i)
    ASSERT_NEAR(load.clip->samples()[i], samples[i], 1.0f / 16000) << i;

  // The temporary stream is closed at the end of the statement, so the broken text is on disk
  // before the next load reads it.
  std::ofstream(path, std::ios::trunc) << "RIFF not really";
  load = loadWavClip(path);
  EXPECT_FALSE(load);
  EXPECT_NE(load.error.find(path), std::string::npos);
  EXPECT_FALSE(loadWavClip("/nonexistent/x.wav"));
}

TEST(ClipFiles, LibraryFindsRecipesAndWavsOnceAndRefusesPaths) {
  const test_support::TempDir tmp;
  const std::filesystem::path& dir = tmp.path();
  writeWavFile(AudioClip("beep", 48000, 1, std::vector<float>(480, 0.5f)),
               (dir / "beep.wav").string());
  std::ofstream(dir / "tone.json") << R"({"length": 0.1, "layers": [{"wave": "sine"}]})";
  // A recipe that is valid JSON but names an unknown wave, so the lookup fails in the recipe and
  // not in finding the file.
  std::ofstream(dir / "broken.json") << R"({"length": 0.1, "layers": [{"wave": "hum"}]})";

  AudioClipLibrary library(dir.string());
  AudioClipPtr tone = library.clip("tone");
  ASSERT_TRUE(tone);
  // The same pointer comes back, so users of one name share a single clip.
  EXPECT_EQ(library.clip("tone"), tone);  // made once
  ASSERT_TRUE(library.clip("beep"));
  EXPECT_EQ(library.clip("beep")->frames(), 480);
  EXPECT_NE(library.get("broken").error.find("broken.json: layers[0]: unknown wave 'hum'"),
            std::string::npos);
  EXPECT_NE(library.get("missing").error.find("missing"), std::string::npos);
  EXPECT_FALSE(library.clip("../kestrel_audio_library/tone"));
  EXPECT_FALSE(library.clip(""));
}

}  // namespace
}  // namespace engine
