"""Whether two recordings of one scene move alike, judged by NumPy alone.

    player_motion_oracle.py first.f32 second.f32 channels f1,f2 from to
        each tone's share of every channel's energy, per 100 ms window from
        second `from` to second `to` of the first recording, and of the second
        from as far on as matches it best (the recordings start at their first
        sound, which need not be the same moment of the scene; the planes of a
        recording are its channels one after the other, 32-bit floats at
        48 kHz). Prints "worst", the largest difference of a share between the
        two recordings there, "shift", how far on (seconds), and for each tone
        "swing <tone> <first> <second>", how far its largest share of a channel
        travels over the windows in each.
"""
import sys

import numpy as np

RATE = 48000
WINDOW = int(0.1 * RATE)


SHIFTS = np.arange(-50, 51) * RATE // 100  # up to half a second either way, in steps of 10 ms


def shares(x, tones, first, windows):
    t = np.arange(WINDOW) / RATE
    result = []
    for f in tones:
        # Whole cycles of each tone fit the window, so the tones read apart.
        basis = np.exp(-2j * np.pi * f * t)
        energy = np.array([[abs(x[c, first + i * WINDOW:first + (i + 1) * WINDOW] @ basis) ** 2
                            for c in range(x.shape[0])] for i in range(windows)])
        result.append(energy / energy.sum(axis=1, keepdims=True))
    return np.array(result)  # tone, window, channel


def main(argv):
    channels = int(argv[3])
    first, second = (np.fromfile(p, dtype="<f4").reshape(channels, -1).astype(np.float64) for p in argv[1:3])
    tones = [float(f) for f in argv[4].split(",")]
    start, end = int(float(argv[5]) * RATE), float(argv[6])
    windows = int((end * RATE - start) // WINDOW)
    a = shares(first, tones, start, windows)
    worst, shift = min((np.abs(a - shares(second, tones, start + s, windows)).max(), s) for s in SHIFTS)
    b = shares(second, tones, start + shift, windows)
    print("worst %.4f" % worst)
    print("shift %.3f" % (shift / RATE))
    for k, f in enumerate(tones):
        swing = lambda s: (s[k].max(axis=0) - s[k].min(axis=0)).max()
        print("swing %g %.4f %.4f" % (f, swing(a), swing(b)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
