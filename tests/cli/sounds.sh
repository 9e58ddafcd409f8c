#!/usr/bin/env bash
# Checks the synthesized sound clips next to the built game: every clip of the list
# assets/data/sounds.json is a 16-bit mono PCM WAV of about the right length, audible,
# not clipped, free of clicks at its ends (one-shots fade in and out; loops run from their last
# sample straight back into their first). Then the mix: every effect stands above
# the music (one-shots by 6 dB RMS, running machines by 3 dB), and the loudest
# moment the game makes (the music, the win applause, a burst and a click, all
# at their peaks at once) stays below -1 dBFS. Prints the loudness table.
# Usage: sounds.sh <path-to-zephlume-binary>
set -euo pipefail
dir="$(dirname "$1")/assets/sound"

python3 - "$dir" "$(dirname "$0")/../../assets/data/sounds.json" <<'EOF'
import array, json, math, sys, wave

folder = sys.argv[1]
# name, shortest and longest length in seconds, loops seamlessly: from the list the
# synthesizer and the game read
with open(sys.argv[2]) as f:
    clips = [(c["name"], c["seconds"][0], c["seconds"][1], c["kind"] != "effect") for c in json.load(f)["sounds"]]

failures = []
level = {}  # name -> (peak, rms, loops), full scale 1
def fail(name, why):
    failures.append(f"{name}: {why}")

for name, shortest, longest, loops in clips:
    path = f"{folder}/{name}.wav"
    try:
        with open(path, "rb") as f:
            head = f.read(12)
        if head[:4] != b"RIFF" or head[8:12] != b"WAVE":
            fail(name, "not a RIFF/WAVE file"); continue
        with wave.open(path) as w:
            if w.getcomptype() != "NONE" or w.getsampwidth() != 2 or w.getnchannels() != 1:
                fail(name, "not 16-bit mono PCM"); continue
            if w.getframerate() not in (22050, 44100):
                fail(name, f"unexpected sample rate {w.getframerate()}"); continue
            rate = w.getframerate()
            s = array.array("h")
            s.frombytes(w.readframes(w.getnframes()))
    except (OSError, wave.Error, EOFError) as e:
        fail(name, f"unreadable: {e}"); continue
    if sys.byteorder == "big":
        s.byteswap()

    n = len(s)
    length = n / rate
    if not shortest <= length <= longest:
        fail(name, f"{length:.2f} s long, expected {shortest}-{longest} s"); continue
    peak = max(max(s), -min(s))
    rms = math.sqrt(sum(v * v for v in s) / n)
    if peak < 32768 * 0.05 or rms < 32768 * 0.01:
        fail(name, f"too quiet (peak {peak}, rms {rms:.0f})")
    level[name] = (peak / 32768, rms / 32768, loops)
    if peak >= 32767:
        fail(name, "clipped")
    if loops:
        # Across the loop point the waveform must bend no more sharply than
        # it does elsewhere (second differences, which a hard cut stands out in).
        bend = math.sqrt(sum((s[i + 1] - 2 * s[i] + s[i - 1]) ** 2 for i in range(1, n - 1)) / (n - 2))
        seam = max(abs(s[0] - 2 * s[-1] + s[-2]), abs(s[1] - 2 * s[0] + s[-1]))
        if seam > 5 * bend:
            fail(name, f"clicks at the loop point (bend {seam}, typical {bend:.0f})")
    elif max(abs(s[0]), abs(s[-1])) > 32768 * 0.01:
        fail(name, f"does not fade at its ends (first {s[0]}, last {s[-1]})")

def db(x):
    return 20 * math.log10(x) if x > 0 else float("-inf")

print(f"{'clip':10s} {'peak dBFS':>10s} {'rms dBFS':>9s}  above the music")
music = level.get("bgmusic")
for name, (peak, rms, loops) in level.items():
    above = "" if name == "bgmusic" or not music else f"{db(rms) - db(music[1]):+.1f} dB"
    print(f"{name:10s} {db(peak):10.1f} {db(rms):9.1f}  {above}")
    if music and name != "bgmusic":
        need = 3 if loops else 6
        if db(rms) - db(music[1]) < need:
            fail(name, f"only {db(rms) - db(music[1]):.1f} dB RMS above the music, needs {need}")
if all(n in level for n in ("bgmusic", "applaud", "balloon", "explosion", "click")):
    loudest = level["bgmusic"][0] + level["applaud"][0] + max(level["balloon"][0], level["explosion"][0]) + level["click"][0]
    print(f"loudest moment (music, applause, burst, click at their peaks): {db(loudest):.1f} dBFS")
    if db(loudest) > -1:
        fail("mix", f"the loudest moment reaches {db(loudest):.1f} dBFS, above -1 dBFS")

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
EOF
