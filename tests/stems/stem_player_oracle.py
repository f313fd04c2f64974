"""What a stereo recording of the stem player holds, judged with NumPy: the
lag of the right channel behind the left in samples (negative: the right
leads), the strongest frequency of the left channel, each channel's level in
dB in the band around 2 kHz, the largest step between two samples of either
channel (a click shows as a step no tone of the recording makes) and the
quieter channel's RMS. Prints one "key value" pair a line.

    stem_player_oracle.py <raw interleaved stereo f32 file> <rate>
"""
import sys

import numpy as np

raw, rate = sys.argv[1], float(sys.argv[2])
x = np.fromfile(raw, dtype='<f4').reshape(-1, 2).astype(np.float64)
left, right = x[:, 0], x[:, 1]
c = np.correlate(right, left, 'full')
print('lag', int(np.argmax(c)) - (len(left) - 1))
f = np.fft.rfftfreq(len(left), 1 / rate)
spectrum = np.abs(np.fft.rfft(left * np.hanning(len(left))))
print('peak', f[int(np.argmax(spectrum))])
band = (f > 1900) & (f < 2100)
for name, y in (('left2k', left), ('right2k', right)):
    energy = np.sum(np.abs(np.fft.rfft(y))[band] ** 2)
    print(name, 10 * np.log10(energy + 1e-30))
print('step', np.max(np.abs(np.diff(x, axis=0))))
print('rms', min(np.sqrt(np.mean(left ** 2)), np.sqrt(np.mean(right ** 2))))
