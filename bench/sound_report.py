#!/usr/bin/python3
"""The sound report's arithmetic (numpy). Subcommands:
  probe DIR TROL.WAV       image levels, band share and fundamental of the engine per rate,
                           and the stereo image of a passing van, from trolvan_sound_probe
  stream RAW [--music WITH.raw]  per second: peak, RMS and dB(A) of both channels, the stereo
                           difference; crash onsets; the first sound; with --music (RAW being
                           the same harness race without music) the music's level against
                           the engines', in dB(A)
  voices TXT [RAW]         from a harness race's --voices lines: the crashes heard while the
                           player's van is pinned against an object or a van, and the largest
                           pitch steps of the engines at the green light, at a restart and as
                           a van passes; with its stream, the level above 2.5 kHz at restarts
  pause TXT RAW [--without RAW]  a harness race with --pause: the level while paused and
                           whether the engines come back where they were; --without the same
                           race without music: the music's level before and while paused
  engines WAV...           the engine loops: each one's idle fundamental (at rate 0.5) and how
                           far their spectra lie apart
  note RAW FROM TO         the player's engine note (the strongest harmonic series, 35 .. 170
                           Hz) in each second FROM .. TO of a stream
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
    if len(nz):
        at = nz[0]
        print("  the first sounding frame: %d %d (from silence), the largest step in its first "
              "10 ms %d" % (s[at, 0], s[at, 1], int(np.abs(np.diff(s[at:at + 110], axis=0)).max())))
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


ENGINES = 4
CRASH = 4  # the crash is loaded after the four engines


class Voices:
    def __init__(self, path):
        rows = np.loadtxt(path, ndmin=2)
        # The end of each block in the stream, seconds: the first two blocks are mixed before
        # the first line.
        self.t = (rows[:, 0] + 2) * 1024 / RATE
        self.state = rows[:, 1].astype(int)
        self.clock = rows[:, 2]
        self.paused = rows[:, 3].astype(int)
        self.van_touch = rows[:, 4]
        self.object_touch = rows[:, 5]
        self.crash_van = rows[:, 6].astype(int)
        self.rows = rows

    def field(self, voice, j):  # playing, rate, note, distance, left, right, position
        return self.rows[:, 7 + 7 * voice + j]

    def crash_starts(self, van=None):
        playing, pos = self.field(CRASH, 0), self.field(CRASH, 6)
        return [i for i in range(1, len(pos))
                if playing[i] == 1 and (playing[i - 1] == 0 or pos[i] < pos[i - 1]) and
                (van is None or self.crash_van[i] == van)]


def semitones(a, b):
    return 12 * np.log2(np.maximum(b, 1e-6) / np.maximum(a, 1e-6))


def pinned_runs(v, touches):
    """Runs of whole seconds in which the player's van touched in every second, 20 s or more:
    (first block, last block)."""
    per_block = touches > 0
    seconds = int(v.t[-1])
    touched = [per_block[(v.t >= s) & (v.t < s + 1)].any() for s in range(seconds)]
    runs, s = [], 0
    while s < seconds:
        if touched[s]:
            e = s
            while e + 1 < seconds and touched[e + 1]:
                e += 1
            if e - s + 1 >= 20:
                runs.append((s, e + 1))
            s = e + 1
        else:
            s += 1
    return runs


def high_band_at_restarts(v, raw):
    """The stream's level above 2.5 kHz per block around each restart, in dB: a burst would
    stand out of its neighbours for a block or two."""
    mono = read_raw(raw, 2).mean(axis=1)
    blocks = mono[:len(mono) // 1024 * 1024].reshape(-1, 1024)
    f = np.fft.rfftfreq(1024, 1.0 / RATE)
    for i in range(1, len(v.state)):
        if v.state[i - 1] != 0 and v.state[i] == 0:
            k = int(round(v.t[i] * RATE / 1024)) - 1
            levels = [10 * np.log10(max((np.abs(np.fft.rfft(x * np.hanning(1024))) ** 2)
                                        [f > 2500].sum(), 1e-9)) for x in blocks[k - 5:k + 12]]
            print("  above 2.5 kHz around the restart at %.1f s, dB per block: %s" %
                  (v.t[i], " ".join("%.0f" % x for x in levels)))


def voices(path, raw=None):
    v = Voices(path)
    if raw is not None:
        high_band_at_restarts(v, raw)
    starts = np.array([v.t[i] for i in v.crash_starts(0)])
    print("%s: %.0f s, %d crashes heard, %d of them the player's van's, at %s s" %
          (path, v.t[-1], len(v.crash_starts()), len(starts),
           " ".join("%.1f" % t for t in starts[:30])))
    # Episodes of touching: blocks with a contact frame, apart by under two seconds.
    touching = v.t[(v.van_touch + v.object_touch) > 0]
    episodes = []
    for t in touching:
        if episodes and t - episodes[-1][1] < 2:
            episodes[-1][1] = t
            episodes[-1][2] += 1
        else:
            episodes.append([t, t, 1])
    for a, b, n in episodes[:12]:
        heard = ((starts >= a - 0.1) & (starts <= b + 0.1)).sum()
        print("  touching from %.1f to %.1f s (contact frames in %d blocks): %d crashes heard" %
              (a - 1024.0 / RATE, b, n, heard))
    for name, touches in (("an object", v.object_touch), ("a van", v.van_touch)):
        for a, b in pinned_runs(v, touches):
            first = np.nonzero((v.t >= a) & (touches > 0))[0][0]
            begin = v.t[first] - 1024.0 / RATE
            end = min(begin + 30, b)
            inside = starts[(starts >= begin) & (starts < end)]
            busiest = max([((inside >= x) & (inside < x + 3)).sum() for x in inside] or [0])
            print("  pinned against %s from %.1f s for %d s: %d crashes of the player's van in its first %.0f s "
                  "(the first %.2f s after the first touch), at most %d in any 3 s" %
                  (name, begin, b - a, len(inside), end - begin,
                   (inside[0] - begin) if len(inside) else -1, busiest))
    racing = v.paused == 0
    for k in range(ENGINES):
        rate = v.field(k, 1)
        steps = np.abs(semitones(rate[:-1], rate[1:]))
        # Steps heard: running, and the engine within range on both sides of the step.
        audible = (v.field(k, 4) + v.field(k, 5)) > 0
        steps[~(racing[1:] & racing[:-1] & audible[1:] & audible[:-1])] = 0
        green = [i for i in range(1, len(v.state)) if v.state[i - 1] == 0 and v.state[i] == 1]
        restart = [i for i in range(1, len(v.state)) if v.state[i - 1] != 0 and v.state[i] == 0]

        def around(marks, before, after):
            worst = 0.0
            for i in marks:
                lo = np.searchsorted(v.t, v.t[i] - before)
                hi = np.searchsorted(v.t, v.t[i] + after)
                worst = max(worst, steps[max(lo - 1, 0):hi].max() if hi > lo else 0)
            return worst
        # The Doppler part alone: the rate over the note; a pass is a nearest approach closer
        # than 25 units, the shift from a second before it to a second after.
        shift = v.field(k, 1) / np.maximum(v.field(k, 2), 1e-6)
        distance = v.field(k, 3)
        passes = []
        for i in range(11, len(distance) - 11):
            if k == 0:
                break  # the camera follows the player's van: it never passes
            if (distance[i] < 25 and distance[i] <= distance[i - 1] and
                    distance[i] < distance[i + 1] and
                    max(distance[i - 11], distance[i + 11]) > distance[i] + 20 and
                    v.paused[i - 11:i + 12].max() == 0):
                passes.append(abs(semitones(shift[i - 11], shift[i + 11])))
        print("  engine %d: largest step %.2f semitones a block at the green light, %.2f at a "
              "restart, %.2f over the whole race; %d passes within 25 units, the largest "
              "shifting %.2f semitones" %
              (k, around(green, 0.5, 4), around(restart, 0.5, 2), steps.max(), len(passes),
               max(passes) if passes else 0))


def pause(path, raw, without=None):
    v = Voices(path)
    s = read_raw(raw, 2)
    paused = np.nonzero(v.paused == 1)[0]
    if len(paused) < 3:
        print("%s: never paused" % path)
        return
    # Blocks after the one that faded out, to the one before the fade back in.
    inside = paused[1:-1]
    x = np.concatenate([s[int(round(v.t[i] * RATE)) - 1024:int(round(v.t[i] * RATE))]
                        for i in inside])
    before = s[int((v.t[paused[0]] - 5) * RATE):int((v.t[paused[0]] - 1024 / RATE) * RATE)]
    rms = np.sqrt((x ** 2).mean())
    print("%s: paused %.1f .. %.1f s; while paused peak %d, rms %s (the 5 s before: rms %.1f dBFS)" %
          (raw, v.t[paused[0]], v.t[paused[-1]], int(np.abs(x).max()),
           ("%.1f dBFS" % db(rms)) if rms > 0 else "0 (silent)", db(np.sqrt((before ** 2).mean()))))
    if without is not None:
        # The same race without the music: what is left is the music alone.
        music = s - read_raw(without, 2)[:len(s)]
        start = int(round(v.t[paused[0]] * RATE)) - 1024
        ahead = music[start - 5 * RATE:start]
        print("  the music alone: rms %.1f dBFS in the 5 s before, %.1f dBFS while paused "
              "(%+.1f dB)" % (db(np.sqrt((ahead ** 2).mean())), db(rms),
                              db(rms) - db(np.sqrt((ahead ** 2).mean()))))
        return
    for k in range(ENGINES):
        pos, rate = v.field(k, 6), v.field(k, 1)
        a, b = paused[1], paused[-1]
        print("  engine %d: at sample %d with rate %.4f after the fade, %d with %.4f at its end" %
              (k, pos[a], rate[a], pos[b], rate[b]))


def series_f0(power, freqs, low=35, high=170):
    """The fundamental whose harmonics (first eight) carry the most power."""
    best, f0 = -1, 0
    for f in np.arange(low, high, 0.5):
        k = np.arange(1, 9) * f
        idx = np.searchsorted(freqs, k)
        idx = idx[idx < len(power)]
        e = sum(power[max(i - 1, 0):i + 2].max() for i in idx) / len(idx)
        if e > best:
            best, f0 = e, f
    return f0


def engines(paths):
    bands, lows = [], []
    for p in paths:
        x = wav_samples(p)[:RATE]
        power = np.abs(np.fft.rfft(x)) ** 2
        # The fundamental: the widest spacing of lines that holds (within 5 %) as much of the
        # energy as any spacing does; the rest is the hiss between them. At rate 1, in whole
        # hertz: the loop is one second.
        share = {f: power[f::f].sum() / power[1:].sum() for f in range(20, 401)}
        most = max(share.values())
        f0 = max(f for f, v in share.items() if v >= 0.95 * most)
        lines = np.nonzero(power > power.max() * 1e-3)[0]
        lines = lines[lines > 0]
        edges = 100 * 1.26 ** np.arange(14)
        # The idle note at rate 0.5: the loop's frequencies halved.
        third = np.array([power[int(a / 0.5):int(b / 0.5)].sum() for a, b in zip(edges, edges[1:])])
        third = 10 * np.log10(np.maximum(third, 1e-9) / third.sum())
        band = power[200:4001].sum() / power[1:].sum()
        bands.append(third)
        lows.append(f0)
        print("  %-10s idle: fundamental %5.1f Hz, lowest line within 30 dB of the strongest "
              "%5.1f Hz, %.0f %% of its energy 100 .. 2000 Hz" %
              (p.split("/")[-1], f0 * 0.5, lines[0] * 0.5 if len(lines) else 0, 100 * band))
    print("  spectral difference at idle (RMS over third octaves 100 Hz .. 2 kHz, dB):")
    for a in range(len(paths)):
        print("   " + " ".join("%5.1f" % np.sqrt(((bands[a] - bands[b]) ** 2).mean())
                               for b in range(len(paths))))


def note(raw, start, end):
    s = read_raw(raw, 2).mean(axis=1)
    freqs = np.fft.rfftfreq(RATE, 1.0 / RATE)
    out = []
    for sec in range(start, end):
        x = s[sec * RATE:(sec + 1) * RATE]
        if len(x) < RATE:
            break
        out.append("%d:%.1f" % (sec, series_f0(np.abs(np.fft.rfft(x * np.hanning(RATE))) ** 2, freqs)))
    print("  the note heard loudest, Hz, by second: " + " ".join(out))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "probe":
        probe(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 3 and sys.argv[1] == "voices":
        voices(sys.argv[2], sys.argv[3] if len(sys.argv) >= 4 else None)
    elif len(sys.argv) >= 4 and sys.argv[1] == "pause":
        pause(sys.argv[2], sys.argv[3], sys.argv[5] if len(sys.argv) >= 6 else None)
    elif len(sys.argv) >= 3 and sys.argv[1] == "engines":
        engines(sys.argv[2:])
    elif len(sys.argv) >= 5 and sys.argv[1] == "note":
        note(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif len(sys.argv) >= 3 and sys.argv[1] == "stream":
        music = sys.argv[4] if len(sys.argv) >= 5 and sys.argv[3] == "--music" else None
        stream(sys.argv[2], music)
    else:
        print(__doc__)
        sys.exit(2)


main()
