#!/usr/bin/python3
"""The sound report's arithmetic (numpy). Subcommands:
  probe DIR TROL.WAV       image levels, band share and fundamental of the engine per rate,
                           and the stereo image of a passing van, from trolvan_sound_probe
  stream RAW [--music WITH.raw]  per second: peak, RMS and dB(A) of both channels, the stereo
                           difference; crash onsets; the first sound; with --music (RAW being
                           the same harness race without music) the music's level against
                           the engines', in dB(A)
"""
import sys
import numpy as np

RATE = 11025


def a_weight(f):
    f = np.asarray(f, dtype=float)
    f2 = f * f
    ra = (12194.0**2 * f2 * f2) / ((f2 + 20.6**2) * np.sqrt((f2 + 107.7**2) * (f2 + 737.9**2)) *
                                   (f2 + 12194.0**2))
    with np.errstate(divide="ignore"):
        return ra * 10 ** (2.0 / 20)  # 0 dB at 1 kHz


def weighted(x):
    """x filtered by the A curve (through one FFT of the whole signal)."""
    spectrum = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1.0 / RATE)
    return np.fft.irfft(spectrum * a_weight(f), len(x))


def db(v):
    return 20 * np.log10(max(v, 1e-9) / 32767.0)


def read_raw(path, channels):
    data = np.fromfile(path, dtype="<i2").astype(float)
    return data.reshape(-1, channels) if channels > 1 else data


def wav_samples(path):
    return np.frombuffer(open(path, "rb").read()[44:], dtype="<i2").astype(float)


def probe(folder, trol):
    source = wav_samples(trol)
    loop = source[:RATE]  # the one-second loop (its last 16 samples repeat its start)
    power = np.abs(np.fft.rfft(loop)) ** 2
    k = np.arange(len(power))
    print("engine file: dc %.2f, peak %d, rms %.1f dBFS" %
          (source.mean(), np.abs(source).max(), db(np.sqrt((source ** 2).mean()))))
    print("  rate  fundamental  share<100Hz  share100-2000Hz  images(dB)  dB(A)")
    for name in ["0.25", "0.5", "1", "1.5", "2", "3", "4"]:
        r = float(name)
        y = read_raw("%s/rate_%s.raw" % (folder, name), 1)
        n = len(y)  # 4 s: a whole number of the output's periods at every rate
        Y = np.abs(np.fft.rfft(y)) ** 2
        bins = np.fft.rfftfreq(n, 1.0 / RATE)
        ideal = np.zeros(len(Y), dtype=bool)
        strong = power > power.max() * 1e-7
        out = np.rint(k[strong] * r * n / RATE).astype(int)
        ideal[out[out < len(Y)]] = True
        ideal[0] = False
        # Within 2 Hz of a line of the ideal output counts as the line (a pitch a hair off);
        # everything else is an image or another false tone.
        ideal = np.convolve(ideal.astype(float), np.ones(17), mode="same") > 0
        ideal[0] = False
        signal = Y[ideal].sum()
        images = Y[~ideal][1:].sum()
        share_low = Y[(bins < 100)].sum() / Y.sum()
        share_band = Y[(bins >= 100) & (bins <= 2000)].sum() / Y.sum()
        # The fundamental: the lowest spectral line within 30 dB of the strongest.
        lines = np.nonzero(Y > Y.max() * 0.001)[0]
        fundamental = bins[lines[lines > 0][0]] if len(lines) else 0
        print("  %-5s %8.2f Hz   %9.3f   %13.3f   %9.1f   %6.1f" %
              (name, fundamental, share_low, share_band, 10 * np.log10(images / signal),
               db(np.sqrt((weighted(y) ** 2).mean()))))
    s = read_raw(folder + "/pass.raw", 2)
    blocks = s.reshape(-1, 1024, 2)
    left = np.sqrt((blocks[:, :, 0] ** 2).mean(axis=1))
    right = np.sqrt((blocks[:, :, 1] ** 2).mean(axis=1))
    diff = 20 * np.log10(np.maximum(left, 1e-9) / np.maximum(right, 1e-9))
    print("van passing 20 units ahead, left to right: left-right from %+.1f dB to %+.1f dB,"
          " the image moves %.1f dB" % (diff[0], diff[-1], diff.max() - diff.min()))


def onsets(mono, skip):
    """Crash onsets: 0.1 s windows whose sample-to-sample difference energy jumps over three
    times the median (the crash is broadband, the engines are tones), counted where a burst
    starts after at least 0.3 s without one."""
    w = 1103
    n = len(mono) // w
    d = np.diff(mono, prepend=mono[:1])
    energy = (d[: n * w].reshape(n, w) ** 2).sum(axis=1)
    start = int(skip * RATE / w)
    median = np.median(energy[start:]) if n > start else 0
    hot = energy > 3 * median
    hot[:start] = False
    count, quiet = 0, 99
    times = []
    for i, h in enumerate(hot):
        if h and quiet >= 3:
            count += 1
            times.append(i * w / RATE)
        quiet = 0 if h else quiet + 1
    return count, times


def stream(path, music_with=None, skip=5.0):
    s = read_raw(path, 2)
    frames = len(s)
    nz = np.nonzero(np.abs(s).max(axis=1) > 0)[0]
    first = nz[0] / RATE * 1000 if len(nz) else -1
    mono = s.mean(axis=1)
    aw = np.stack([weighted(s[:, 0]), weighted(s[:, 1])], axis=1)
    print("%s: %.1f s, first sound at %.0f ms, full-scale samples %d, loudest %.1f dBFS, DC %.1f %.1f" %
          (path, frames / RATE, first, int((np.abs(s) >= 32767).sum()), db(np.abs(s).max()),
           s[:, 0].mean(), s[:, 1].mean()))
    print("  second  peak(dBFS)  rms(dBFS)  dB(A)  left-right(dB)")
    for sec in range(int(frames // RATE)):
        x = s[sec * RATE:(sec + 1) * RATE]
        a = aw[sec * RATE:(sec + 1) * RATE]
        l = np.sqrt((x[:, 0] ** 2).mean())
        r = np.sqrt((x[:, 1] ** 2).mean())
        print("  %5d   %8.1f   %8.1f  %6.1f   %+6.1f" %
              (sec, db(np.abs(x).max()), db(np.sqrt((x ** 2).mean())),
               db(np.sqrt((a ** 2).mean())), 20 * np.log10(max(l, 1e-9) / max(r, 1e-9))))
    lr = []
    for sec in range(int(frames // RATE)):
        x = s[sec * RATE:(sec + 1) * RATE]
        l, r = np.sqrt((x[:, 0] ** 2).mean()), np.sqrt((x[:, 1] ** 2).mean())
        if l > 0 and r > 0:
            lr.append(20 * np.log10(l / r))
    count, times = onsets(mono, skip)
    print("  stereo difference: largest |left-right| %.1f dB over 1 s windows" %
          (max(abs(v) for v in lr) if lr else 0))
    print("  crashes after %.0f s: %d%s" % (skip, count,
          (" at " + " ".join("%.1f" % t for t in times[:40])) if count else ""))
    if music_with:
        w = read_raw(music_with, 2)
        n = min(len(w), len(s))
        music = w[:n] - s[:n]
        me = weighted(music.mean(axis=1))
        ee = weighted(s[:n].mean(axis=1))
        # The seconds a crash sounds in (its onset's and the next) are left out: the music
        # follows the engines, not the crash.
        crash_seconds = set()
        for t in times:
            crash_seconds.update({int(t), int(t) + 1})
        per, me2, ee2 = [], 0.0, 0.0
        for sec in range(int(n // RATE)):
            if sec in crash_seconds:
                continue
            m = (me[sec * RATE:(sec + 1) * RATE] ** 2).mean()
            e = (ee[sec * RATE:(sec + 1) * RATE] ** 2).mean()
            if m > 0 and e > 0:
                per.append((sec, 10 * np.log10(m / e)))
                me2 += m
                ee2 += e
        values = [v for _, v in per]
        steps = [abs(b[1] - a[1]) for a, b in zip(per, per[1:]) if b[0] == a[0] + 1]
        print("  music against the engines, dB(A), seconds without a crash: over the race %+.1f;"
              " per second from %+.1f to %+.1f; largest change from one second to the next"
              " %.1f dB" % (10 * np.log10(me2 / ee2), min(values), max(values),
                            max(steps) if steps else 0))
        print("  per second: " + " ".join("%d:%+.1f" % (sec, v) for sec, v in per))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "probe":
        probe(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 3 and sys.argv[1] == "stream":
        music = sys.argv[4] if len(sys.argv) >= 5 and sys.argv[3] == "--music" else None
        stream(sys.argv[2], music)
    else:
        print(__doc__)
        sys.exit(2)


main()
