// Zephlume sound synthesizer.
//
// Renders the sound clips named on its command line (the list assets/data/sounds.json,
// passed by the build as NAME:KIND) and writes them as 16-bit PCM mono WAV files:
//   zephlume_synth OUTDIR click:effect bgmusic:music fan:loop ...
//
// Everything is generated from code with a fixed random seed, so a build always
// produces bit-identical clips. Looping clips (music, fan, air vent, flame, bee) are
// made seamless: noise beds are cross-faded end-into-start, periodic parts use
// whole numbers of cycles over the loop, and the music's release tails are
// wrapped around onto the start of the loop. One-shot clips get short fades so
// they never click.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Buffer = std::vector<double>;

int samples(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }
double seconds(int index) { return static_cast<double>(index) / kRate; }

// ---------------------------------------------------------------------------
// Deterministic noise. Our own generator (not <random> distributions) so the
// output is identical on every standard library.

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0,1)
  double bipolar() { return 2.0 * uniform() - 1.0; }                                          // [-1,1)

 private:
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Filters.

// RBJ biquad.
class Biquad {
 public:
  static Biquad lowpass(double freq, double q) { return make(freq, q, Kind::Low); }
  static Biquad highpass(double freq, double q) { return make(freq, q, Kind::High); }
  static Biquad bandpass(double freq, double q) { return make(freq, q, Kind::Band); }

  // Retunes in place (keeps the filter state), for swept filters.
  void tune(double freq, double q) {
    Biquad fresh = make(freq, q, kind_);
    b0_ = fresh.b0_, b1_ = fresh.b1_, b2_ = fresh.b2_, a1_ = fresh.a1_, a2_ = fresh.a2_;
  }

  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
  }

 private:
  enum class Kind { Low, High, Band };

  static Biquad make(double freq, double q, Kind kind) {
    freq = std::clamp(freq, 10.0, kRate * 0.45);
    const double w = kTwoPi * freq / kRate;
    const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (kind) {
      case Kind::Low: b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2; break;
      case Kind::High: b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2; break;
      case Kind::Band: b0 = alpha, b1 = 0, b2 = -alpha; break;  // 0 dB peak gain
    }
    const double a0 = 1 + alpha;
    Biquad f;
    f.kind_ = kind;
    f.b0_ = b0 / a0, f.b1_ = b1 / a0, f.b2_ = b2 / a0;
    f.a1_ = -2 * cw / a0, f.a2_ = (1 - alpha) / a0;
    return f;
  }

  Kind kind_ = Kind::Low;
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// One-pole smoother, used for slow random modulation.
class Smoother {
 public:
  explicit Smoother(double cutoffHz) : k_(1.0 - std::exp(-kTwoPi * cutoffHz / kRate)) {}
  double operator()(double x) { return y_ += k_ * (x - y_); }

 private:
  double k_;
  double y_ = 0;
};

// ---------------------------------------------------------------------------
// Buffer helpers.

void removeDc(Buffer& b) {
  if (b.empty()) return;
  double mean = 0;
  for (double v : b) mean += v;
  mean /= static_cast<double>(b.size());
  for (double& v : b) v -= mean;
}

void normalise(Buffer& b, double peak) {
  double m = 0;
  for (double v : b) m = std::max(m, std::abs(v));
  if (m <= 0) return;
  const double g = peak / m;
  for (double& v : b) v *= g;
}

// Raised-cosine fades at both ends of a one-shot clip.
void fadeEnds(Buffer& b, double inSeconds, double outSeconds) {
  const int n = static_cast<int>(b.size());
  const int fi = std::min(n, samples(inSeconds)), fo = std::min(n, samples(outSeconds));
  for (int i = 0; i < fi; ++i) b[i] *= 0.5 - 0.5 * std::cos(kPi * i / fi);
  for (int i = 0; i < fo; ++i) b[n - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * i / fo);
}

// Turns a buffer of loopLength + X samples into a seamless loop of loopLength
// samples: the X samples past the loop end are faded into the start with an
// equal-power cross-fade (right for uncorrelated noise beds), so the last sample
// of the loop runs straight into the first.
Buffer crossfadeLoop(const Buffer& b, int loopLength) {
  const int x = static_cast<int>(b.size()) - loopLength;
  Buffer out(b.begin(), b.begin() + loopLength);
  for (int i = 0; i < x; ++i) {
    const double w = (i + 0.5) / x * (kPi / 2);
    out[i] = b[i] * std::sin(w) + b[loopLength + i] * std::cos(w);
  }
  return out;
}

// Adds whatever rang past the loop end back onto the start, as if the loop had
// been playing before (used for the music, whose notes are exactly periodic).
void wrapTail(Buffer& b, int loopLength) {
  for (std::size_t i = loopLength; i < b.size(); ++i) b[(i - loopLength) % loopLength] += b[i];
  b.resize(loopLength);
}

// A sine whose frequency is a whole number of cycles per loop, so it wraps
// cleanly. Rounds the requested frequency to the nearest such one.
double loopFreq(double hz, int loopLength) {
  const double loopSeconds = seconds(loopLength);
  return std::max(1.0, std::round(hz * loopSeconds)) / loopSeconds;
}

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// ---------------------------------------------------------------------------
// The clips.

// A short UI tick: a bright, fast-decaying ping with a touch of noise for the
// transient and a softer body underneath.
Buffer makeClick() {
  Rng rng(0xC11C);
  Buffer b(samples(0.060));
  Biquad hiss = Biquad::bandpass(5000, 1.2);
  for (int i = 0; i < static_cast<int>(b.size()); ++i) {
    const double t = seconds(i);
    const double ping = std::sin(kTwoPi * 2100 * t) * std::exp(-t / 0.007);
    const double body = 0.6 * std::sin(kTwoPi * 1050 * t) * std::exp(-t / 0.012);
    const double tick = 0.5 * hiss(rng.bipolar()) * std::exp(-t / 0.002);
    b[i] = ping + body + tick;
  }
  fadeEnds(b, 0.0008, 0.015);
  normalise(b, 0.70);
  return b;
}

// A star on the win panel: a bright bell-like ping, a fifth above its partner, ringing out.
Buffer makeStar() {
  Buffer b(samples(0.45));
  for (int i = 0; i < static_cast<int>(b.size()); ++i) {
    const double t = seconds(i);
    const double ring = std::exp(-t / 0.12);
    b[i] = ring * (std::sin(kTwoPi * 1568 * t) + 0.5 * std::sin(kTwoPi * 2349 * t) +
                   0.2 * std::sin(kTwoPi * 3136 * t) * std::exp(-t / 0.03));
  }
  fadeEnds(b, 0.002, 0.05);
  normalise(b, 0.70);
  return b;
}

// A lock breaking open: a metal clack (a knock with a bright ring) and, just after, two
// rising chime notes.
Buffer makeUnlock() {
  Rng rng(0x10C4);
  Buffer b(samples(0.60));
  Biquad clank = Biquad::bandpass(3200, 8.0);
  Biquad knockBody = Biquad::lowpass(600, 0.8);
  for (int i = 0; i < static_cast<int>(b.size()); ++i) {
    const double t = seconds(i);
    const double n = rng.bipolar();
    const double clack = 1.2 * knockBody(n) * std::exp(-t / 0.020) + 1.6 * clank(n) * std::exp(-t / 0.060);
    const double c1 = t > 0.12 ? std::sin(kTwoPi * 1319 * (t - 0.12)) * std::exp(-(t - 0.12) / 0.10) : 0;
    const double c2 = t > 0.22 ? std::sin(kTwoPi * 1976 * (t - 0.22)) * std::exp(-(t - 0.22) / 0.14) : 0;
    b[i] = clack + 0.6 * c1 + 0.6 * c2;
  }
  removeDc(b);
  fadeEnds(b, 0.0005, 0.06);
  normalise(b, 0.75);
  return b;
}

// A balloon pop: a sharp broadband burst that dies very fast, a short rubbery
// resonance and a small low thud.
Buffer makeBalloon() {
  Rng rng(0xBA11);
  Buffer b(samples(0.250));
  Biquad high = Biquad::highpass(700, 0.7);
  Biquad ring = Biquad::bandpass(1400, 6.0);
  Biquad soften = Biquad::lowpass(9000, 0.7);
  for (int i = 0; i < static_cast<int>(b.size()); ++i) {
    const double t = seconds(i);
    const double n = rng.bipolar();
    const double burst = high(n) * (std::exp(-t / 0.018) + 0.15 * std::exp(-t / 0.070));
    const double rubber = 1.5 * ring(n) * std::exp(-t / 0.030);
    const double thud = 0.7 * std::sin(kTwoPi * (150 - 250 * t) * t) * std::exp(-t / 0.025);
    b[i] = soften(burst + rubber + thud);
  }
  removeDc(b);
  fadeEnds(b, 0.0005, 0.040);
  normalise(b, 0.85);
  return b;
}

// An explosion: a low sine thump falling in pitch, a roar of noise whose
// filter closes as it fades, scattered crackles and a long low rumble.
Buffer makeExplosion() {
  Rng rng(0xB00B);
  const int n = samples(1.0);
  Buffer b(n);
  Biquad roarFilter = Biquad::lowpass(3000, 0.8);
  Biquad rumbleFilter = Biquad::lowpass(120, 0.7);
  Biquad crackleFilter = Biquad::bandpass(2500, 2.0);
  double phase = 0;
  double crackleEnv = 0;
  for (int i = 0; i < n; ++i) {
    const double t = seconds(i);
    // Thump: 120 Hz sliding down to about 35 Hz.
    const double freq = 35 + 85 * std::exp(-t / 0.12);
    phase += kTwoPi * freq / kRate;
    const double thump = std::sin(phase) * std::exp(-t / 0.30) * std::min(1.0, t / 0.004);

    if ((i & 31) == 0) roarFilter.tune(200 + 2800 * std::exp(-t / 0.15), 0.8);
    const double roar = roarFilter(rng.bipolar()) * std::exp(-t / 0.22);

    const double rumble = 2.5 * rumbleFilter(rng.bipolar()) * std::exp(-t / 0.45);

    if (t < 0.6 && rng.uniform() < 0.0025 * std::exp(-t / 0.2)) crackleEnv = 0.6 + 0.4 * rng.uniform();
    crackleEnv *= 0.992;
    const double crackle = crackleEnv * crackleFilter(rng.bipolar());

    b[i] = 1.0 * thump + 0.8 * roar + rumble + 0.5 * crackle;
  }
  removeDc(b);
  fadeEnds(b, 0.001, 0.150);
  normalise(b, 0.89);
  return b;
}

// A fan: a whirring band of noise, amplitude-modulated at the blade-pass rate,
// over a quiet motor hum. The modulation and hum use whole cycles per loop.
Buffer makeFan() {
  Rng rng(0xFA17);
  const int loop = samples(1.5), extra = samples(0.25);
  Buffer noise(loop + extra);
  Biquad band = Biquad::bandpass(650, 0.9);
  Biquad low = Biquad::lowpass(2500, 0.7);
  Biquad rumble = Biquad::lowpass(180, 0.7);
  for (double& v : noise) {
    const double w = rng.bipolar();
    v = low(band(w)) + 0.5 * rumble(w);
  }
  Buffer b = crossfadeLoop(noise, loop);

  const double blade = loopFreq(48, loop);   // blades passing
  const double shaft = loopFreq(12, loop);   // one turn of the rotor
  const double hum = loopFreq(100, loop);    // motor
  const double drift = loopFreq(0.67, loop); // slow wobble
  for (int i = 0; i < loop; ++i) {
    const double t = seconds(i);
    const double am = 1.0 + 0.45 * std::sin(kTwoPi * blade * t) + 0.12 * std::sin(kTwoPi * shaft * t + 1.0);
    const double sway = 1.0 + 0.08 * std::sin(kTwoPi * drift * t);
    const double motor = 0.05 * std::sin(kTwoPi * hum * t) + 0.02 * std::sin(kTwoPi * 2 * hum * t + 0.5);
    b[i] = b[i] * am * sway + motor;
  }
  removeDc(b);
  normalise(b, 0.70);
  return b;
}

// An air vent: a breathy hiss over a softer low rush, gently surging.
Buffer makeAir() {
  Rng rng(0xA1B);
  const int loop = samples(1.5), extra = samples(0.3);
  Buffer bed(loop + extra);
  Biquad hissHigh = Biquad::highpass(900, 0.7);
  Biquad hissLow = Biquad::lowpass(6500, 0.7);
  Biquad rushBand = Biquad::bandpass(380, 0.7);
  Smoother gust(3.0);
  for (double& v : bed) {
    const double hiss = hissLow(hissHigh(rng.bipolar()));
    const double rush = rushBand(rng.bipolar());
    const double g = 1.0 + 3.0 * gust(rng.bipolar());  // subtle random turbulence
    v = (0.55 * hiss + 0.9 * rush) * g;
  }
  Buffer b = crossfadeLoop(bed, loop);
  const double surge = loopFreq(1.33, loop);
  for (int i = 0; i < loop; ++i) b[i] *= 1.0 + 0.12 * std::sin(kTwoPi * surge * seconds(i));
  removeDc(b);
  normalise(b, 0.65);
  return b;
}

// A flame: a low flickering roar with bright crackles scattered over it.
Buffer makeFlame() {
  Rng rng(0xF1A3E);
  const int loop = samples(1.6), extra = samples(0.3);
  Buffer bed(loop + extra);
  Biquad roarLow = Biquad::lowpass(420, 0.8);
  Biquad roarHigh = Biquad::highpass(50, 0.7);
  Biquad breath = Biquad::bandpass(1200, 0.6);
  Biquad crackleBand = Biquad::bandpass(3200, 1.5);
  Smoother flicker(6.0);
  double crackle = 0, crackleDecay = 0.99;
  for (double& v : bed) {
    const double f = 1.0 + 4.0 * flicker(rng.bipolar());
    const double roar = roarHigh(roarLow(rng.bipolar())) * std::max(0.2, f);
    const double air = 0.15 * breath(rng.bipolar()) * std::max(0.2, f);
    if (rng.uniform() < 0.0009) {
      crackle = 0.4 + 0.6 * rng.uniform();
      crackleDecay = 0.985 + 0.01 * rng.uniform();  // 1.5 to 4.5 ms
    }
    crackle *= crackleDecay;
    const double pop = crackle * crackleBand(rng.bipolar());
    v = roar + air + 1.2 * pop;
  }
  Buffer b = crossfadeLoop(bed, loop);
  removeDc(b);
  normalise(b, 0.70);
  return b;
}

// A bee's buzz: a bright sawtooth drone whose pitch wavers with the wing beat,
// through a nasal band-pass. Pitch, waver and beat use whole cycles per loop.
Buffer makeBee() {
  const int loop = samples(1.0);
  Buffer b(loop);
  Biquad nasal = Biquad::bandpass(900, 1.1);
  Biquad soften = Biquad::lowpass(4500, 0.7);
  const double drone = loopFreq(210, loop);
  const double waver = loopFreq(5, loop);
  const double beat = loopFreq(38, loop);
  // Two passes, so the filters have settled when the kept pass starts.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < loop; ++i) {
      const double t = seconds(i);
      // Offset so that the loop point falls mid-ramp, not on an edge of the saw.
      const double phase = 0.4 + drone * t + 0.9 * std::sin(kTwoPi * waver * t);
      const double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
      const double am = 1.0 + 0.35 * std::sin(kTwoPi * beat * t);
      const double v = soften(nasal(saw)) * am + 0.25 * saw * am;
      if (pass == 1) b[i] = v;
    }
  }
  removeDc(b);
  normalise(b, 0.55);
  return b;
}

// A hit on an enemy: a dull knock with a crunchy noise burst and a falling squeak.
Buffer makeHit() {
  Rng rng(0x417);
  Buffer b(samples(0.300));
  Biquad crunch = Biquad::bandpass(1800, 1.5);
  Biquad knockBody = Biquad::lowpass(400, 0.8);
  double phase = 0;
  for (int i = 0; i < static_cast<int>(b.size()); ++i) {
    const double t = seconds(i);
    const double n = rng.bipolar();
    const double knock = 1.4 * knockBody(n) * std::exp(-t / 0.030);
    const double grit = crunch(n) * std::exp(-t / 0.045);
    phase += kTwoPi * (900 * std::exp(-t / 0.08) + 180) / kRate;
    const double squeak = 0.45 * std::sin(phase) * std::exp(-t / 0.09) * std::min(1.0, t / 0.005);
    b[i] = knock + grit + squeak;
  }
  removeDc(b);
  fadeEnds(b, 0.0005, 0.050);
  normalise(b, 0.80);
  return b;
}

// A shot: a quick, soft "pew" falling in pitch with a puff of air.
Buffer makeShoot() {
  Rng rng(0x5407);
  Buffer b(samples(0.110));
  Biquad puff = Biquad::bandpass(2400, 1.0);
  double phase = 0;
  for (int i = 0; i < static_cast<int>(b.size()); ++i) {
    const double t = seconds(i);
    phase += kTwoPi * (1500 * std::exp(-t / 0.03) + 350) / kRate;
    const double tone = std::sin(phase) * std::exp(-t / 0.035);
    const double air = 0.3 * puff(rng.bipolar()) * std::exp(-t / 0.010);
    b[i] = tone + air;
  }
  removeDc(b);
  fadeEnds(b, 0.001, 0.030);
  normalise(b, 0.55);
  return b;
}

// Swallowed: a deep rising slurp that ends in a soft gulp.
Buffer makeSwallow() {
  Rng rng(0x5A11);
  const int n = samples(0.600);
  Buffer b(n);
  Biquad throat = Biquad::bandpass(300, 3.0);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = seconds(i);
    const double x = static_cast<double>(i) / n;
    if ((i & 15) == 0) throat.tune(250 + 900 * x * x, 3.0);
    const double slurp = 1.6 * throat(rng.bipolar()) * std::sin(kPi * std::min(1.0, x / 0.8));
    phase += kTwoPi * (70 + 60 * x) / kRate;
    const double gulpEnv = x > 0.78 ? std::exp(-(t - 0.78 * 0.6) / 0.05) : 0.0;
    const double gulp = std::sin(phase) * gulpEnv;
    b[i] = slurp + gulp;
  }
  removeDc(b);
  fadeEnds(b, 0.010, 0.040);
  normalise(b, 0.75);
  return b;
}

// A page-turn swoosh: noise through a band-pass that sweeps up and back down
// under a smooth bell-shaped swell.
Buffer makePush() {
  Rng rng(0x9A5E);
  const int n = samples(0.250);
  Buffer b(n);
  Biquad band = Biquad::bandpass(600, 1.4);
  Biquad soften = Biquad::lowpass(5000, 0.7);
  for (int i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / n;  // 0..1 across the clip
    const double sweep = std::sin(kPi * std::pow(x, 0.7));
    if ((i & 15) == 0) band.tune(500 + 2200 * sweep, 1.4);
    const double env = std::pow(std::sin(kPi * std::pow(x, 0.8)), 2.0);
    b[i] = soften(band(rng.bipolar())) * env;
  }
  removeDc(b);
  fadeEnds(b, 0.002, 0.010);
  normalise(b, 0.60);
  return b;
}

// A soft plucked bell tone for the jingles: a few partials, each decaying at
// its own rate, with a short attack and a clean release at the end.
void addBell(Buffer& b, double start, double length, double note, double gain, double decay = 0.45) {
  const double f = midiHz(note);
  const int s0 = samples(start), len = samples(length), rel = samples(0.05);
  const std::array<std::array<double, 3>, 4> partials{{
      // ratio, amplitude, decay scale
      {1.0, 1.0, 1.0},
      {2.0, 0.35, 0.6},
      {3.0, 0.12, 0.4},
      {4.02, 0.06, 0.15},
  }};
  for (int i = 0; i < len + rel && s0 + i < static_cast<int>(b.size()); ++i) {
    const double t = seconds(i);
    double v = 0;
    for (const auto& p : partials) v += p[1] * std::sin(kTwoPi * f * p[0] * t) * std::exp(-t / (decay * p[2]));
    double env = std::min(1.0, t / 0.004);
    if (i >= len) env *= 0.5 + 0.5 * std::cos(kPi * (i - len) / rel);
    b[s0 + i] += gain * v * env;
  }
}

// The win: a rising major arpeggio that lands on a bright chord, with a crowd
// of claps swelling in underneath.
Buffer makeApplaud() {
  Rng rng(0xC1A9);
  const int n = samples(1.8);
  Buffer b(n);
  // C major arpeggio up to the octave, then the chord rings.
  const double step = 0.09;
  const std::array<double, 4> run{72, 76, 79, 84};
  for (std::size_t k = 0; k < run.size(); ++k) addBell(b, step * k, 0.18, run[k], 0.55);
  for (double note : {72.0, 76.0, 79.0, 84.0, 88.0}) addBell(b, step * 4, 1.25, note, 0.28, 0.6);

  // Claps: short band-passed noise bursts, each with its own colour, placed at
  // random with a density that swells and dies away.
  Buffer claps(n);
  const int clapLen = samples(0.030);
  for (int i = samples(0.15); i < n - clapLen; ++i) {
    const double t = seconds(i);
    const double swell = std::min(1.0, (t - 0.15) / 0.3);
    const double dieAway = t < 0.9 ? 1.0 : std::max(0.0, 1.0 - (t - 0.9) / 0.9);
    const double density = 55.0 * swell * dieAway;  // claps per second
    if (rng.uniform() >= density / kRate) continue;
    Biquad colour = Biquad::bandpass(900 + 1600 * rng.uniform(), 1.2);
    const double gain = 0.5 + 0.5 * rng.uniform();
    for (int k = 0; k < clapLen; ++k) {
      const double tk = seconds(k);
      const double env = std::min(1.0, tk / 0.0007) * std::exp(-tk / 0.007);
      claps[i + k] += gain * env * colour(rng.bipolar());
    }
  }
  for (int i = 0; i < n; ++i) b[i] += 1.3 * claps[i];
  removeDc(b);
  fadeEnds(b, 0.001, 0.25);
  normalise(b, 0.85);
  return b;
}

// A mellow, slightly reedy tone: a few harmonics of a sawtooth, rolled off.
double reed(double phase) {
  double v = 0;
  for (int h = 1; h <= 6; ++h) v += std::sin(h * phase) / std::pow(h, 1.6);
  return v;
}

// The fail motif: four notes sliding down by semitones, the last one held
// with a sagging, wobbling pitch.
Buffer makeGameLose() {
  const int n = samples(1.2);
  Buffer b(n);
  struct Note { double start, length, midi; };
  const std::array<Note, 4> notes{{{0.00, 0.20, 67}, {0.22, 0.20, 66}, {0.44, 0.20, 65}, {0.66, 0.50, 64}}};
  for (const Note& note : notes) {
    const int s0 = samples(note.start), len = samples(note.length), rel = samples(0.04);
    const bool last = &note == &notes.back();
    double phase = 0;
    for (int i = 0; i < len + rel && s0 + i < n; ++i) {
      const double t = seconds(i);
      double f = midiHz(note.midi);
      if (last) f *= std::pow(2.0, (-0.6 * std::min(1.0, t / note.length) + 0.12 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t / 0.15)) / 12.0);
      phase += kTwoPi * f / kRate;
      double env = std::min(1.0, t / 0.015) * (last ? std::exp(-t / 0.7) : std::exp(-t / 0.5));
      if (i >= len) env *= 0.5 + 0.5 * std::cos(kPi * (i - len) / rel);
      b[s0 + i] += env * reed(phase);
    }
  }
  Biquad mellow = Biquad::lowpass(2200, 0.7);
  for (double& v : b) v = mellow(v);
  removeDc(b);
  fadeEnds(b, 0.002, 0.030);
  normalise(b, 0.55);  // a held tone: sits as loud as the other clips at a lower peak
  return b;
}

// ---------------------------------------------------------------------------
// Background music: eight bars of 4/4 in C major at 100 beats a minute, a
// bouncing bell melody over a round bass, airy pad chords and a soft shaker.
// The chords end on G7 so the loop turns back home to C.

constexpr int kBeat = 26460;  // 100 bpm at 44.1 kHz; divisible by 4, so sixteenths fall on samples
constexpr int kBars = 8;
constexpr int kLoopLength = kBars * 4 * kBeat;

int beatSample(double beat) { return static_cast<int>(std::lround(beat * kBeat)); }

struct Voice {
  double beat, length, midi;
};

// Renders one note of an instrument into the buffer. `tone` gives the waveform
// for time since note-on and the note's frequency; the envelope is a quick
// attack, an exponential decay towards a sustain level and a cosine release.
void renderNote(Buffer& b, const Voice& v, double gain, double attack, double decay, double sustain,
                double release, const std::function<double(double, double)>& tone) {
  const int s0 = beatSample(v.beat), len = beatSample(v.length), rel = samples(release);
  const double f = midiHz(v.midi);
  for (int i = 0; i < len + rel; ++i) {
    const std::size_t at = static_cast<std::size_t>(s0 + i);
    if (at >= b.size()) break;
    const double t = seconds(i);
    double env = std::min(1.0, t / attack) * (sustain + (1.0 - sustain) * std::exp(-t / decay));
    if (i >= len) env *= 0.5 + 0.5 * std::cos(kPi * (i - len) / rel);
    b[at] += gain * env * tone(t, f);
  }
}

Buffer makeMusic() {
  Rng rng(0x5A1100);
  Buffer b(kLoopLength + samples(2.0));

  // Melody, bar by bar (beat offset within the piece, length in beats, MIDI note).
  const std::vector<Voice> melody = {
      // 1: C
      {0.0, 0.5, 76}, {0.5, 0.5, 79}, {1.0, 1.0, 84}, {2.0, 0.5, 83}, {2.5, 0.5, 81}, {3.0, 1.0, 79},
      // 2: Am
      {4.0, 0.5, 81}, {4.5, 0.5, 79}, {5.0, 1.0, 76}, {6.0, 1.0, 72}, {7.0, 1.0, 76},
      // 3: F
      {8.0, 0.5, 77}, {8.5, 0.5, 81}, {9.0, 1.0, 84}, {10.0, 0.5, 81}, {10.5, 0.5, 77}, {11.0, 1.0, 81},
      // 4: G
      {12.0, 1.5, 79}, {13.5, 0.5, 81}, {14.0, 0.5, 79}, {14.5, 0.5, 77}, {15.0, 0.5, 76}, {15.5, 0.5, 74},
      // 5: C
      {16.0, 0.5, 76}, {16.5, 0.5, 79}, {17.0, 1.0, 84}, {18.0, 0.5, 86}, {18.5, 0.5, 84}, {19.0, 1.0, 79},
      // 6: Em
      {20.0, 0.5, 83}, {20.5, 0.5, 81}, {21.0, 1.0, 79}, {22.0, 1.0, 76}, {23.0, 1.0, 79},
      // 7: F
      {24.0, 1.0, 81}, {25.0, 0.5, 84}, {25.5, 0.5, 81}, {26.0, 0.5, 79}, {26.5, 0.5, 77}, {27.0, 1.0, 81},
      // 8: G7, leading back up to the opening E
      {28.0, 1.5, 79}, {29.5, 0.5, 77}, {30.0, 1.0, 74}, {31.0, 0.5, 71}, {31.5, 0.5, 74},
  };

  struct Chord {
    int root;                 // bass root (MIDI)
    std::vector<int> voicing; // pad notes
  };
  const std::array<Chord, kBars> chords{{
      {48, {60, 64, 67}},      // C
      {45, {57, 60, 64}},      // Am
      {41, {57, 60, 65}},      // F
      {43, {59, 62, 67}},      // G
      {48, {60, 64, 67}},      // C
      {40, {59, 64, 67}},      // Em
      {41, {57, 60, 65}},      // F
      {43, {59, 62, 65, 67}},  // G7
  }};

  // Bell lead: two sines an octave apart plus a faint fifth above, with a gentle vibrato.
  const auto lead = [](double t, double f) {
    const double vib = 1.0 + 0.003 * std::sin(kTwoPi * 5.0 * t) * std::min(1.0, t / 0.3);
    const double p = kTwoPi * f * vib * t;
    return std::sin(p) + 0.25 * std::sin(2 * p) * std::exp(-t / 0.25) + 0.06 * std::sin(3 * p) * std::exp(-t / 0.1);
  };
  for (const Voice& v : melody) renderNote(b, {v.beat, v.length * 0.92, v.midi}, 0.30, 0.006, 0.35, 0.35, 0.08, lead);

  // A music-box echo of the lead an octave up, an eighth later and much quieter.
  const auto sparkle = [](double t, double f) { return std::sin(kTwoPi * f * t) * std::exp(-t / 0.18); };
  for (const Voice& v : melody)
    renderNote(b, {v.beat + 0.5, std::min(v.length, 0.5), v.midi + 12}, 0.05, 0.003, 0.2, 0.0, 0.05, sparkle);

  // Round bass: root, root, fifth, pick-up root.
  const auto bass = [](double t, double f) {
    const double p = kTwoPi * f * t;
    return std::sin(p) + 0.3 * std::sin(2 * p) * std::exp(-t / 0.15) + 0.1 * std::sin(3 * p) * std::exp(-t / 0.08);
  };
  for (int bar = 0; bar < kBars; ++bar) {
    const double b0 = bar * 4.0;
    const int r = chords[bar].root;
    for (const Voice& v : {Voice{b0, 1.4, double(r)}, Voice{b0 + 1.5, 0.45, double(r)},
                           Voice{b0 + 2.0, 1.4, double(r + 7)}, Voice{b0 + 3.5, 0.45, double(r + 12)}})
      renderNote(b, v, 0.32, 0.008, 0.4, 0.45, 0.06, bass);
  }

  // Pad: slightly detuned sine pairs, slow swell, held for the bar.
  const auto pad = [](double t, double f) {
    const double p = kTwoPi * f * t;
    return 0.5 * (std::sin(p * 1.0015) + std::sin(p * 0.9985)) + 0.1 * std::sin(2 * p);
  };
  for (int bar = 0; bar < kBars; ++bar)
    for (int note : chords[bar].voicing)
      renderNote(b, {bar * 4.0, 3.85, double(note)}, 0.07, 0.25, 1.5, 0.7, 0.35, pad);

  // Light off-beat chord plucks on beats two and four.
  const auto pluck = [](double t, double f) {
    const double p = kTwoPi * f * t;
    return (std::sin(p) + 0.4 * std::sin(2 * p) + 0.15 * std::sin(3 * p)) * std::exp(-t / 0.12);
  };
  for (int bar = 0; bar < kBars; ++bar)
    for (double beat : {1.0, 3.0})
      for (int note : chords[bar].voicing)
        renderNote(b, {bar * 4.0 + beat, 0.4, double(note + 12)}, 0.045, 0.004, 0.12, 0.0, 0.05, pluck);

  // Shaker on every eighth, off-beats a little stronger.
  Biquad shakerHigh = Biquad::highpass(6000, 0.7);
  Buffer shaker(b.size());
  for (int k = 0; k < kBars * 8; ++k) {
    const int s0 = beatSample(k * 0.5);
    const double gain = (k % 2) ? 0.05 : 0.025;
    for (int i = 0; i < samples(0.06); ++i) {
      const double t = seconds(i);
      shaker[s0 + i] += gain * std::min(1.0, t / 0.004) * std::exp(-t / 0.018) * rng.bipolar();
    }
  }
  for (std::size_t i = 0; i < b.size(); ++i) b[i] += shakerHigh(shaker[i]);

  wrapTail(b, kLoopLength);
  removeDc(b);
  normalise(b, 0.80);
  return b;
}

// ---------------------------------------------------------------------------
// WAV output.

void put16(std::ofstream& out, std::uint16_t v) {
  const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(bytes, 2);
}

void put32(std::ofstream& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.put(static_cast<char>((v >> (8 * k)) & 0xFF));
}

bool writeWav(const std::filesystem::path& path, const Buffer& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(b.size() * 2);
  out.write("RIFF", 4);
  put32(out, 36 + dataBytes);
  out.write("WAVE", 4);
  out.write("fmt ", 4);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, kRate);
  put32(out, kRate * 2);
  put16(out, 2);   // block align
  put16(out, 16);  // bits per sample
  out.write("data", 4);
  put32(out, dataBytes);
  for (double v : b) {
    const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
  }
  out.flush();
  return static_cast<bool>(out);
}

// ---------------------------------------------------------------------------
// The mix. Every clip plays at full volume through one mixer, so the levels are set here:
// the music sits well below the effects, and the loudest moment the game makes (the music
// under the win applause, a balloon burst or an explosion, and a button click, all at their
// peaks at once) still stays below full scale.

constexpr double kMusicRmsDb = -31;
constexpr double kEffectOverMusicDb = 7;  // one-shot effects: this far above the music (6 at least)
constexpr double kLoopOverMusicDb = 4;    // running machines: above the music (3 at least), below the effects
constexpr double kLoudestMomentDb = -1;   // ceiling of the sum of those peaks

double dbOf(double linear) { return 20 * std::log10(linear); }
double peakOf(const Buffer& b) {
  double m = 0;
  for (double v : b) m = std::max(m, std::abs(v));
  return m;
}
double rmsOf(const Buffer& b) {
  double sum = 0;
  for (double v : b) sum += v * v;
  return std::sqrt(sum / static_cast<double>(b.size()));
}

// A gentle saturation (drive above 1) takes the sharpest peaks off a clip so that it can
// sit louder without reaching full scale; then the clip is scaled to its loudness (RMS).
void master(Buffer& b, double drive, double rmsDb) {
  if (drive > 1)
    for (double& v : b) v = std::tanh(drive * v) / std::tanh(drive);
  const double rms = rmsOf(b);
  if (rms <= 0) return;
  const double g = std::pow(10.0, rmsDb / 20) / rms;
  for (double& v : b) v *= g;
}

// How each clip is made: its maker and how hard it is driven into the limiter.
struct Maker {
  Buffer (*make)();
  double drive;
};

const std::map<std::string, Maker>& makers() {
  static const std::map<std::string, Maker> m{
      {"click", {makeClick, 3}},     {"bgmusic", {makeMusic, 1}}, {"balloon", {makeBalloon, 6}},
      {"explosion", {makeExplosion, 3}}, {"fan", {makeFan, 1}},   {"air", {makeAir, 1}},
      {"flame", {makeFlame, 1}},     {"push", {makePush, 3}},     {"applaud", {makeApplaud, 3}},
      {"gamelose", {makeGameLose, 1}}, {"bee", {makeBee, 1}},     {"hit", {makeHit, 3}},
      {"shoot", {makeShoot, 3}},     {"swallow", {makeSwallow, 3}}, {"star", {makeStar, 3}},
      {"unlock", {makeUnlock, 3}},
  };
  return m;
}

// The loudness a clip of `kind` is mastered to; false for an unknown kind.
bool rmsDbOfKind(const std::string& kind, double& rmsDb) {
  if (kind == "effect") rmsDb = kMusicRmsDb + kEffectOverMusicDb;
  else if (kind == "loop") rmsDb = kMusicRmsDb + kLoopOverMusicDb;
  else if (kind == "music") rmsDb = kMusicRmsDb;
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTDIR NAME:KIND...\n", argc > 0 ? argv[0] : "zephlume_synth");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "zephlume_synth: cannot create output folder %s: %s\n", dir.string().c_str(),
                 ec ? ec.message().c_str() : "not a directory");
    return 1;
  }

  std::map<std::string, double> peaks;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto colon = arg.find(':');
    const std::string name = arg.substr(0, colon), kind = colon == std::string::npos ? "" : arg.substr(colon + 1);
    const auto maker = makers().find(name);
    double rmsDb = 0;
    if (maker == makers().end()) {
      std::fprintf(stderr, "zephlume_synth: no way to make the listed sound \"%s\"\n", name.c_str());
      return 1;
    }
    if (!rmsDbOfKind(kind, rmsDb)) {
      std::fprintf(stderr, "zephlume_synth: sound \"%s\" has the kind \"%s\", not effect, loop or music\n",
                   name.c_str(), kind.c_str());
      return 1;
    }
    Buffer b = maker->second.make();
    master(b, maker->second.drive, rmsDb);
    peaks[name] = peakOf(b);
    const std::filesystem::path path = dir / (name + ".wav");
    if (!writeWav(path, b)) {
      std::fprintf(stderr, "zephlume_synth: cannot write %s\n", path.string().c_str());
      return 1;
    }
    std::printf("%-10s %6.2f s  peak %6.1f dBFS  rms %6.1f dBFS\n", name.c_str(), seconds(static_cast<int>(b.size())),
                dbOf(peakOf(b)), dbOf(rmsOf(b)));
  }
  for (const char* needed : {"bgmusic", "applaud", "balloon", "explosion", "click"})
    if (!peaks.count(needed)) return 0;  // the loudest moment needs them all
  const double loudest = peaks["bgmusic"] + peaks["applaud"] + std::max(peaks["balloon"], peaks["explosion"]) + peaks["click"];
  std::printf("loudest moment (music, applause, burst, click at their peaks) %6.1f dBFS\n", dbOf(loudest));
  if (dbOf(loudest) > kLoudestMomentDb) {
    std::fprintf(stderr, "zephlume_synth: the loudest moment reaches %.1f dBFS, above %.1f dBFS\n", dbOf(loudest),
                 kLoudestMomentDb);
    return 1;
  }
  return 0;
}
