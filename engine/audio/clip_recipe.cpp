/*
 * Synthesizes sound clips from JSON recipes. The parse functions check the JSON and turn each
 * layer into a list of strikes, with notes and repeats already expanded to absolute times and
 * frequencies. render() then adds each strike into one shared buffer of doubles, and
 * synthesizeClip() applies drive, gain and clamping to the sum. Parse helpers report trouble by
 * throwing RecipeError, which synthesizeClip() turns into an error text, so callers get a clip or
 * a message.
 */
#include "engine/audio/clip_recipe.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/core/file_read.h"

namespace engine {

namespace {

using Json = nlohmann::json;
constexpr double kTwoPi = 6.283185307179586;

// Thrown by fail() and caught in synthesizeClip(); it carries the text without the source name,
// which is put in front there.
struct RecipeError {
  std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw RecipeError{where.empty() ? what : where + ": " + what};
}

// Refusing unknown keys makes a misspelt one an error instead of a silent default. It also
// establishes that `j` is an object, which the find() calls after it count on.
void checkKeys(const Json& j, const std::string& where,
               std::initializer_list<std::string_view> allowed) {
  if (!j.is_object()) fail(where, "expected an object");
  for (const auto& [key, value] : j.items())
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
      fail(where, fmt::format("unknown key '{}'", key));
}

// Reads an optional number. Only a value present in the JSON is range-checked; the fallback is
// returned as it is, so callers must pass a sensible one.
double number(const Json& j, const char* key, double fallback, double lo, double hi,
              const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_number()) fail(where, fmt::format("'{}' must be a number", key));
  double v = it->get<double>();
  // Written as a negated test so that NaN, which fails both comparisons, would be refused too.
  if (!(v >= lo && v <= hi)) fail(where, fmt::format("'{}' must lie in {}..{}", key, lo, hi));
  return v;
}

// Small deterministic generator: the same recipe gives the same clip on every machine.
class Random {
 public:
  // The added constant gives seed 0 a nonzero state. A state of zero would stay zero through the
  // shifts below and yield nothing but zeros.
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
  // lies in 0..1 with 1 excluded.
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  double bipolar() { return uniform() * 2.0 - 1.0; }

 private:
  uint64_t state_;
};

enum class Wave { Sine, Square, Saw, Triangle, Noise, Pink, Brown, Crackle };
enum class FilterType { None, Lowpass, Highpass, Bandpass };

// Times are in seconds, sustain is a level in 0..1, and curve is the exponent that shapes the
// decay.
struct Envelope {
  double attack = 0.002, hold = 0, decay = 0, sustain = 1, release = 0.005, curve = 3;
};

struct Filter {
  FilterType type = FilterType::None;
  double cutoff = 1000, cutoffEnd = 1000, q = 0.7071;
};

struct Strike {  // one sounding of a layer
  double start, duration, frequency, gain;
};

// What all strikes of a layer share. The sweep is kept as a ratio so that it fits any strike's
// pitch: with 440 to 220 Hz glide is 0.5, and a note at 880 Hz ends at 440.
struct Layer {
  Wave wave = Wave::Sine;
  double frequency = 440, glide = 1;  // frequencyEnd / frequency
  double duty = 0.5, density = 200;
  double vibratoRate = 0, vibratoDepth = 0;
  double gain = 1, pan = 0;
  Envelope envelope;
  Filter filter;
  std::vector<Strike> strikes;
};

struct Recipe {
  double length = 1;
  int sampleRate = 48000, channels = 1;
  uint64_t seed = 1;
  double gain = 1, drive = 0, normalize = 0;
  bool loop = false;
  std::vector<Layer> layers;
};

Wave parseWave(const std::string& s, const std::string& where) {
  static const std::pair<const char*, Wave> names[] = {
      {"sine", Wave::Sine},         {"square", Wave::Square},  {"saw", Wave::Saw},
      {"triangle", Wave::Triangle}, {"noise", Wave::Noise},    {"pink", Wave::Pink},
      {"brown", Wave::Brown},       {"crackle", Wave::Crackle}};
  for (const auto& [name, wave] : names)
    if (s == name) return wave;
  fail(where,
       fmt::format("unknown wave '{}' (sine, square, saw, triangle, noise, pink, brown, crackle)",
                   s));
}

Envelope parseEnvelope(const Json& j, const std::string& where) {
  checkKeys(j, where, {"attack", "hold", "decay", "sustain", "release", "curve"});
  Envelope e;
  e.attack = number(j, "attack", e.attack, 0, 60, where);
  e.hold = number(j, "hold", e.hold, 0, 60, where);
  e.decay = number(j, "decay", e.decay, 0, 60, where);
  // Without a decay the level holds; with one and no sustain given the sound dies away.
  e.sustain = number(j, "sustain", j.contains("decay") ? 0.0 : 1.0, 0, 1, where);
  e.release = number(j, "release", e.release, 0, 60, where);
  e.curve = number(j, "curve", e.curve, 0.1, 20, where);
  return e;
}

Filter parseFilter(const Json& j, double nyquist, const std::string& where) {
  checkKeys(j, where, {"type", "cutoff", "cutoffEnd", "q"});
  Filter f;
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) fail(where, "missing 'type'");
  const std::string& t = type->get_ref<const std::string&>();
  if (t == "lowpass")
    f.type = FilterType::Lowpass;
  else if (t == "highpass")
    f.type = FilterType::Highpass;
  else if (t == "bandpass")
    f.type = FilterType::Bandpass;
  else
    fail(where, fmt::format("unknown type '{}' (lowpass, highpass, bandpass)", t));
  f.cutoff = number(j, "cutoff", f.cutoff, 10, nyquist * 0.98, where);
  // Defaults to the cutoff just read, so the filter stands still unless an end is given.
  f.cutoffEnd = number(j, "cutoffEnd", f.cutoff, 10, nyquist * 0.98, where);
  f.q = number(j, "q", f.q, 0.1, 40, where);
  return f;
}

// Needs r.length and r.sampleRate already parsed, as they set the default duration and the
// frequency limits. Strikes come from the notes, or from the layer itself when it has none, and
// are then multiplied by the repeat.
Layer parseLayer(const Json& j, const Recipe& r, const std::string& where) {
  checkKeys(j, where,
            {"wave", "frequency", "frequencyEnd", "duty", "density", "vibrato", "start", "duration",
             "gain", "pan", "envelope", "filter", "repeat", "notes"});
  Layer l;
  const double nyquist = r.sampleRate / 2.0;
  auto wave = j.find("wave");
  if (wave == j.end() || !wave->is_string()) fail(where, "missing 'wave'");
  l.wave = parseWave(wave->get<std::string>(), where);
  l.frequency = number(j, "frequency", l.frequency, 1, nyquist, where);
  l.glide = number(j, "frequencyEnd", l.frequency, 1, nyquist, where) / l.frequency;
  l.duty = number(j, "duty", l.duty, 0.01, 0.99, where);
  l.density = number(j, "density", l.density, 0.1, 20000, where);
  if (auto v = j.find("vibrato"); v != j.end()) {
    std::string vw = where + ".vibrato";
    checkKeys(*v, vw, {"rate", "depth"});
    l.vibratoRate = number(*v, "rate", 5, 0, 100, vw);
    l.vibratoDepth = number(*v, "depth", 0.01, 0, 1, vw);
  }
  double start = number(j, "start", 0, 0, r.length, where);
  // By default a layer lasts to the end of the clip. A start equal to the length makes that 0, and
  // render() then writes no samples for it.
  double duration = number(j, "duration", r.length - start, 0.0001, 60, where);
  l.gain = number(j, "gain", 1, 0, 16, where);
  l.pan = number(j, "pan", 0, -1, 1, where);
  if (auto e = j.find("envelope"); e != j.end())
    l.envelope = parseEnvelope(*e, where + ".envelope");
  if (auto f = j.find("filter"); f != j.end())
    l.filter = parseFilter(*f, nyquist, where + ".filter");

  // Note times count from the layer's start: with start 0.5, a note at 0.25 sounds at 0.75. A note
  // name takes precedence over a frequency, and length and frequency fall back to the layer's.
  if (auto notes = j.find("notes"); notes != j.end()) {
    if (!notes->is_array() || notes->empty()) fail(where, "'notes' must be a non-empty list");
    for (size_t i = 0; i < notes->size(); ++i) {
      const Json& n = (*notes)[i];
      std::string nw = fmt::format("{}.notes[{}]", where, i);
      checkKeys(n, nw, {"at", "length", "note", "frequency", "gain"});
      double frequency = l.frequency;
      if (auto name = n.find("note"); name != n.end()) {
        if (!name->is_string()) fail(nw, "'note' must be a string such as \"C#3\"");
        frequency = noteFrequency(name->get<std::string>());
        if (frequency <= 0) fail(nw, fmt::format("'{}' is not a note", name->get<std::string>()));
      } else {
        frequency = number(n, "frequency", frequency, 1, nyquist, nw);
      }
      l.strikes.push_back({start + number(n, "at", 0, 0, 600, nw),
                           number(n, "length", duration, 0.0001, 60, nw), frequency,
                           number(n, "gain", 1, 0, 16, nw)});
    }
  } else {
    l.strikes.push_back({start, duration, l.frequency, 1});
  }

  if (auto rep = j.find("repeat"); rep != j.end()) {
    std::string rw = where + ".repeat";
    checkKeys(*rep, rw, {"count", "interval", "gainStep", "pitchStep"});
    if (!rep->contains("count") || !(*rep)["count"].is_number_integer())
      fail(rw, "'count' must be a whole number");
    int count = (*rep)["count"].get<int>();
    if (count < 1 || count > 256) fail(rw, "'count' must lie in 1..256");
    double interval = number(*rep, "interval", 0.1, 0.0001, 60, rw);
    double gainStep = number(*rep, "gainStep", 1, 0, 4, rw);
    double pitchStep = number(*rep, "pitchStep", 1, 0.1, 10, rw);
    // Copied because push_back may reallocate the list being read, and because each round must
    // work from the original strikes. With count 3, interval 0.1 and gainStep 0.5, a strike at 0
    // with gain 1 gains echoes at 0.1 and 0.2 with gains 0.5 and 0.25. Count includes the
    // original.
    std::vector<Strike> base = l.strikes;
    for (int k = 1; k < count; ++k)
      for (const auto& s : base)
        l.strikes.push_back({s.start + interval * k, s.duration,
                             s.frequency * std::pow(pitchStep, k), s.gain * std::pow(gainStep, k)});
  }
  return l;
}

Recipe parseRecipe(const Json& j) {
  checkKeys(
      j, "",
      {"length", "sampleRate", "channels", "seed", "gain", "drive", "normalize", "loop", "layers"});
  Recipe r;
  if (!j.contains("length")) fail("", "missing 'length'");
  r.length = number(j, "length", 1, 0.001, 60, "");
  // The range is tested as int64_t before narrowing to int, so 4294967297 channels is refused
  // instead of wrapping to 1.
  auto intField = [&](const char* key, int fallback, int lo, int hi) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number_integer() || it->get<int64_t>() < lo || it->get<int64_t>() > hi)
      fail("", fmt::format("'{}' must be a whole number in {}..{}", key, lo, hi));
    return it->get<int>();
  };
  r.sampleRate = intField("sampleRate", 48000, 8000, 192000);
  r.channels = intField("channels", 1, 1, 2);
  r.seed = static_cast<uint64_t>(intField("seed", 1, 0, 1 << 30));
  r.gain = number(j, "gain", 1, 0, 16, "");
  r.drive = number(j, "drive", 0, 0, 50, "");
  r.normalize = number(j, "normalize", 0, 0, 1, "");
  if (auto it = j.find("loop"); it != j.end()) {
    if (!it->is_boolean()) fail("", "'loop' must be true or false");
    r.loop = it->get<bool>();
  }
  auto layers = j.find("layers");
  if (layers == j.end() || !layers->is_array() || layers->empty())
    fail("", "a recipe needs a non-empty 'layers' list");
  // Layers come last because parseLayer() reads the length and sample rate from `r`.
  for (size_t i = 0; i < layers->size(); ++i)
    r.layers.push_back(parseLayer((*layers)[i], r, fmt::format("layers[{}]", i)));
  return r;
}

// Level of a strike `t` seconds in. An attack of 0 skips the first branch, and with it the
// division. With attack 0.1, decay 0.4, sustain 0 and curve 3, at t = 0.3 the decay is half done
// (x = 0.5) and the level is 0.5^3 = 0.125.
double envelopeAt(const Envelope& e, double t, double duration) {
  double level;
  if (t < e.attack) {
    level = t / e.attack;
  } else if (t < e.attack + e.hold) {
    level = 1;
  } else if (e.decay > 0) {
    double x = std::min(1.0, (t - e.attack - e.hold) / e.decay);
    level = e.sustain + (1.0 - e.sustain) * std::pow(1.0 - x, e.curve);
  } else {
    level = e.sustain;
  }
  // The release is the last part of the duration, not time added after it, and scales whatever
  // level the other stages gave. With duration 1 and release 0.2, t = 0.9 halves the level, and it
  // reaches 0 at the end.
  double releaseStart = duration - e.release;
  if (e.release > 0 && t > releaseStart) level *= std::max(0.0, (duration - t) / e.release);
  return level;
}

// Biquad with coefficients from the usual cookbook formulas.
class Biquad {
 public:
  // Changes only the coefficients and leaves the sample history alone, so the cutoff can move in
  // the middle of a sound without restarting the filter.
  void set(FilterType type, double cutoff, double q, double rate) {
    double w = kTwoPi * cutoff / rate;
    double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    double b0, b1, b2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
    switch (type) {
      case FilterType::Highpass:
        b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2;
        break;
      case FilterType::Bandpass:
        b0 = alpha, b1 = 0, b2 = -alpha;
        break;
      default:
        b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2;
        break;
    }
    // Dividing by a0 here spares process() a division per sample.
    b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = a1 / a0, a2_ = a2 / a0;
  }
  double process(double x) {
    double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    // The older value must be shifted first, or x1_ and y1_ would be lost before they are copied.
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Adds one strike into `out`, which holds the whole clip. Phase, noise and filter state start
// afresh for each strike, but `rng` is shared, so adding or reordering noisy layers changes the
// noise of those rendered later.
void render(const Recipe& r, const Layer& l, const Strike& s, Random& rng,
            std::vector<double>& out) {
  const double rate = r.sampleRate;
  const int64_t total = static_cast<int64_t>(std::llround(r.length * rate));
  const int64_t first = static_cast<int64_t>(std::llround(s.start * rate));
  const int64_t count = static_cast<int64_t>(std::llround(s.duration * rate));
  // Equal-power panning scaled so the centre is unity: pan 0 gives cos(45°) * sqrt(2) = 1 on both
  // sides, and pan -1 gives about 1.414 left and 0 right. Mono ignores pan.
  const double panL = r.channels == 2 ? std::cos((l.pan + 1) * kTwoPi / 8) * std::sqrt(2.0) : 1;
  const double panR = r.channels == 2 ? std::sin((l.pan + 1) * kTwoPi / 8) * std::sqrt(2.0) : 1;

  Biquad filter;
  double phase = 0, pink[7] = {}, brown = 0;
  for (int64_t i = 0; i < count; ++i) {
    int64_t at = first + i;
    // Past the end, a one-shot clip is cut off, while a loop folds the tail onto its beginning so
    // the seam carries it on. At 48000 Hz and length 1, a strike at 0.9 lasting 0.2 starts at
    // frame 43200, and its last 4800 frames land on 0..4799.
    if (at >= total) {
      if (!r.loop) break;
      at %= total;
    }
    const double t = static_cast<double>(i) / rate;
    const double u = t / s.duration;
    // The glide is exponential, so equal times cover equal musical intervals: 440 Hz with glide
    // 0.5 is at about 311 Hz halfway, not 330.
    double frequency = s.frequency * std::pow(l.glide, u);
    if (l.vibratoDepth > 0)
      frequency *= 1.0 + l.vibratoDepth * std::sin(kTwoPi * l.vibratoRate * t);
    // Phase is summed step by step rather than computed as frequency times t, which would jump
    // when the glide or vibrato changes the frequency. Dropping the whole part keeps it in 0..1,
    // as the wave shapes below expect.
    phase += frequency / rate;
    phase -= std::floor(phase);

    double x = 0;
    switch (l.wave) {
      case Wave::Sine:
        x = std::sin(kTwoPi * phase);
        break;
      case Wave::Square:
        x = phase < l.duty ? 1 : -1;
        break;
      case Wave::Saw:
        x = 2 * phase - 1;
        break;
      case Wave::Triangle:
        // Runs from -1 at phase 0 up to 1 at 0.5 and back.
        x = 1 - 4 * std::fabs(phase - 0.5);
        break;
      case Wave::Noise:
        x = rng.bipolar();
        break;
      case Wave::Pink: {  // a sum of leaky integrators approximating 1/f
        double w = rng.bipolar();
        pink[0] = 0.99886 * pink[0] + w * 0.0555179;
        pink[1] = 0.99332 * pink[1] + w * 0.0750759;
        pink[2] = 0.96900 * pink[2] + w * 0.1538520;
        pink[3] = 0.86650 * pink[3] + w * 0.3104856;
        pink[4] = 0.55000 * pink[4] + w * 0.5329522;
        pink[5] = -0.7616 * pink[5] - w * 0.0168980;
        x = (pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] + w * 0.5362) *
            0.11;
        // Set after the sum, so this term adds the white noise of the previous sample.
        pink[6] = w * 0.115926;
        break;
      }
      case Wave::Brown:
        // The factor 0.998 leaks a little of the sum away each sample; without it the random walk
        // could drift ever further from zero.
        brown = (brown + 0.02 * rng.bipolar()) * 0.998;
        x = brown * 3.5;
        break;
      case Wave::Crackle:
        // Density is the average number of clicks per second: 200 at 48000 Hz gives each sample a
        // chance of 1 in 240.
        x = rng.uniform() < l.density / rate ? rng.bipolar() : 0.0;
        break;
    }
    if (l.filter.type != FilterType::None) {
      // Retuning every 16 samples spares most of the trigonometry while the sweep stays
      // fine-grained. Sample 0 is included, so the filter is set before its first use.
      if (i % 16 == 0) {
        double cutoff = l.filter.cutoff * std::pow(l.filter.cutoffEnd / l.filter.cutoff, u);
        filter.set(l.filter.type, cutoff, l.filter.q, rate);
      }
      x = filter.process(x);
    }
    // The envelope comes after the filter, so the filter's ringing fades with the strike instead
    // of being cut at its end.
    x *= envelopeAt(l.envelope, t, s.duration) * l.gain * s.gain;
    if (r.channels == 2) {
      out[static_cast<size_t>(at * 2)] += x * panL;
      out[static_cast<size_t>(at * 2 + 1)] += x * panR;
    } else {
      out[static_cast<size_t>(at)] += x;
    }
  }
}

}  // namespace

// Reads a capital letter, an optional # or b, and an octave of one digit that may be negative;
// anything else returns 0, which parseLayer() takes as not a note. "C#3" gives n = 1 and midi = (3
// + 1) * 12 + 1 = 49, 20 semitones below A4 (69, 440 Hz), so about 138.6 Hz.
float noteFrequency(std::string_view note) {
  static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (note.size() < 2) return 0;
  char letter = note[0];
  if (letter < 'A' || letter > 'G') return 0;
  int n = semitone[letter - 'A'];
  size_t i = 1;
  if (note[i] == '#')
    ++n, ++i;
  else if (note[i] == 'b')
    --n, ++i;
  if (i >= note.size()) return 0;
  bool negative = note[i] == '-';
  if (negative) ++i;
  // The digit must be the last character, so "C10" is refused.
  if (i + 1 != note.size() || note[i] < '0' || note[i] > '9') return 0;
  int octave = (note[i] - '0') * (negative ? -1 : 1);
  int midi = (octave + 1) * 12 + n;
  return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

// The same JSON gives the same samples, as the only randomness is seeded from the recipe. On
// failure the clip is null and the error starts with sourceName; JSON type errors that the parse
// functions don't check for themselves are caught as well.
AudioClipLoad synthesizeClip(std::string_view recipeJson, std::string name,
                             std::string_view sourceName) {
  Json root;
  try {
    root = Json::parse(recipeJson.begin(), recipeJson.end());
  } catch (const Json::parse_error& e) {
    return {nullptr, fmt::format("{}: {}", sourceName, e.what())};
  }
  Recipe recipe;
  try {
    recipe = parseRecipe(root);
  } catch (const RecipeError& e) {
    return {nullptr, fmt::format("{}: {}", sourceName, e.message)};
  } catch (const Json::exception& e) {
    return {nullptr, fmt::format("{}: {}", sourceName, e.what())};
  }

  // Must round as `total` does in render(), which indexes this buffer without further checks.
  const size_t frames = static_cast<size_t>(std::llround(recipe.length * recipe.sampleRate));
  std::vector<double> mix(frames * static_cast<size_t>(recipe.channels), 0.0);
  Random rng(recipe.seed);
  for (const auto& layer : recipe.layers)
    for (const auto& strike : layer.strikes) render(recipe, layer, strike, rng, mix);

  if (recipe.drive > 0) {
    // Dividing by tanh(drive) keeps full scale at full scale while quieter samples are raised:
    // with drive 2, an input of 1 stays 1 and 0.5 becomes about 0.79.
    const double norm = std::tanh(recipe.drive);
    for (double& x : mix) x = std::tanh(recipe.drive * x) / norm;
  }
  double peak = 0;
  for (double x : mix) peak = std::max(peak, std::fabs(x));
  double scale = recipe.gain;
  // The peak is measured after drive, and gain still applies on top: a peak of 2 with normalize
  // 0.9 and gain 1 gives a scale of 0.45. A mix that is practically silent is left alone, which
  // avoids dividing by zero.
  if (recipe.normalize > 0 && peak > 1e-9) scale *= recipe.normalize / peak;
  std::vector<float> samples(mix.size());
  for (size_t i = 0; i < mix.size(); ++i)
    samples[i] = static_cast<float>(std::clamp(mix[i] * scale, -1.0, 1.0));
  return {std::make_shared<const AudioClip>(std::move(name), recipe.sampleRate, recipe.channels,
                                            std::move(samples)),
          {}};
}

// The file stem becomes the clip's name, and the full path heads the error messages.
AudioClipLoad loadClipRecipe(const std::string& path) {
  std::string text, error;
  if (!readRegularFile(path, text, error)) return {nullptr, fmt::format("{}: {}", path, error)};
  return synthesizeClip(text, std::filesystem::path(path).stem().string(), path);
}

}  // namespace engine
