"""What a recording of the play tab holds, judged by NumPy alone.

    player_queue_oracle.py planes.f32 channels items f1,f2,...
        the items heard, in order: each window of 40 ms takes the listed tone
        that is loudest in it (when one is above -60 dBFS); runs of at least
        60 ms of one tone are an item, and a run that follows one of the same
        tone within 100 ms goes on with it (a block the server dropped on a
        busy machine starts no item: an item starts from silence, fading in).
        Prints one line per item: its tone and its first and last second.
    player_queue_oracle.py planes.f32 channels cross fa,fb
        the crossing of tone fa into tone fb: "overlap" is the time from the
        start of fb's rise to the end of fa's fall, each where the straight
        line through the ramp's middle (10 % to 90 % of the tone's loudest)
        meets silence; "floor" the quietest 50 ms of the recording from where
        fa first reaches half its loudest to where fb does, in dBFS.
The planes are the recorder's channels one after the other (32-bit floats at
48 kHz); the channels are summed.
"""
import sys

import numpy as np

RATE = 48000
WINDOW = int(0.04 * RATE)
HOP = int(0.005 * RATE)


def tone_levels(x, freqs):
    frames = np.lib.stride_tricks.sliding_window_view(x, WINDOW)[::HOP]
    # Blackman-Harris: its side lobes lie 92 dB down, so one tone never reads as the other.
    n = np.arange(WINDOW) / (WINDOW - 1)
    w = 0.35875 - 0.48829 * np.cos(2 * np.pi * n) + 0.14128 * np.cos(4 * np.pi * n) - 0.01168 * np.cos(6 * np.pi * n)
    t = np.arange(WINDOW) / RATE
    basis = np.array([w * np.exp(-2j * np.pi * f * t) for f in freqs]).T
    levels = 2 * np.abs(frames @ basis) / w.sum()
    centres = (np.arange(len(frames)) * HOP + WINDOW / 2) / RATE
    return levels.T, centres


def main(argv):
    path, channels, mode, freqs = argv[1], int(argv[2]), argv[3], [float(f) for f in argv[4].split(",")]
    x = np.fromfile(path, dtype="<f4").reshape(channels, -1).astype(np.float64).sum(axis=0)
    levels, centres = tone_levels(x, freqs)
    if mode == "items":
        loudest = np.where(levels.max(axis=0) > 1e-3, levels.argmax(axis=0), -1)
        # Runs of windows of one tone, the short ones left out, then runs of a
        # tone joined across gaps of at most 100 ms.
        runs = []
        for i, tone in enumerate(loudest):
            if runs and runs[-1][0] == tone and runs[-1][2] == i - 1:
                runs[-1][2] = i
            else:
                runs.append([tone, i, i])
        items = []
        for tone, first, last in runs:
            if tone < 0 or (last - first + 1) * HOP < 0.06 * RATE:
                continue
            if items and items[-1][0] == tone and (first - items[-1][2]) * HOP <= 0.1 * RATE:
                items[-1][2] = last
            else:
                items.append([tone, first, last])
        for tone, first, last in items:
            print("%g %.3f %.3f" % (freqs[tone], centres[first], centres[last]))
        return 0
    a, b = levels / levels.max(axis=1, keepdims=True)
    # fb's first rise and fa's last fall, from 10 % to 90 %.
    rise_from = np.nonzero(b > 0.1)[0][0]
    rise_to = rise_from + np.nonzero(b[rise_from:] > 0.9)[0][0]
    fall_from = np.nonzero(a > 0.9)[0][-1]
    fall_to = fall_from + np.nonzero(a[fall_from:] < 0.1)[0][0]
    rise = np.polyfit(centres[rise_from:rise_to + 1], b[rise_from:rise_to + 1], 1)
    fall = np.polyfit(centres[fall_from:fall_to + 1], a[fall_from:fall_to + 1], 1)
    print("overlap %.4f" % (-fall[1] / fall[0] + rise[1] / rise[0]))
    first = int(centres[np.nonzero(a > a.max() / 2)[0][0]] * RATE)
    last = int(centres[np.nonzero(b > b.max() / 2)[0][0]] * RATE)
    span = x[first:last]
    rms = np.sqrt(np.convolve(span * span, np.ones(int(0.05 * RATE)) / (0.05 * RATE), mode="valid"))
    print("floor %.2f" % (20 * np.log10(max(rms.min(), 1e-15))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
