#!/usr/bin/env python3
"""Independent 32-bit reference of the motion patterns, written from their
formulas with NumPy float32: every operation is rounded to float32. sin, cos,
exp and sqrt are evaluated in double and rounded once (the correctly rounded
float32 value), so the reference does not depend on one library's float code.

  pattern_reference.py figures   id, 13 parameters, phase, position, slack
  pattern_reference.py stateful  id, scale, step, beat, offset, state
  pattern_reference.py draws     seed and draw of 10,000 xorshift draws

Every number is printed with 9 significant digits (exact for float32)."""
import sys
import numpy as np

F = np.float32


def f(v):
    return F(v)


def sin(v):
    return F(np.sin(np.float64(v)))


def cos(v):
    return F(np.cos(np.float64(v)))


def exp(v):
    return F(np.exp(np.float64(v)))


def sqrt(v):
    return F(np.sqrt(np.float64(v)))


def floor(v):
    return F(np.floor(v))


TURN = F(6.283185)
PI = F(3.1415925)

# Moves sin() inside hash() by this many float32 steps; the caller measures how
# far one ulp of sin can move a hashed figure.
HASH_NUDGE = [0]


def tri(p):
    return abs(f(4) * (p - floor(p + f(0.5)))) - f(1)


def fract(v):
    return v - floor(v)


def hash_(v):
    s = sin(v)
    for _ in range(abs(HASH_NUDGE[0])):
        s = np.nextafter(s, F(np.inf) if HASH_NUDGE[0] > 0 else F(-np.inf))
    return fract(s * f(43758.547))


def square_walk(p):
    # The walk returns to (-1, -1) at phase 1: each side runs on the fraction
    # of its quarter of the cycle.
    q = f(4) * p
    k = int(np.trunc(q)) % 4
    t = q - F(np.trunc(q))
    return [(f(2) * t - f(1), f(-1)), (f(1), f(2) * t - f(1)), (f(1) - f(2) * t, f(1)),
            (f(-1), f(1) - f(2) * t)][k]


def figure(id_, r, h, d, a, b, p):
    """The raw figure of a base id at phase p (all float32)."""
    A = p * TURN * d
    s = f(2) * p - f(1)

    def orbit(m):
        return (m * cos(A), h, m * sin(A))

    one, two = f(1), f(2)
    if id_ == 'line': return (r * sin(A), h, f(0))
    if id_ == 'depth': return (f(0), h, r * sin(A))
    if id_ == 'elevation': return (f(0), r * sin(A), f(0))
    if id_ == 'diagonal': return (r * sin(A), h, r * sin(A))
    if id_ == 'zigzag': return (r * tri(p), h, f(0))
    if id_ == 'bounce': return (r * (two * abs(sin(A)) - one), h, f(0))
    if id_ == 'step': return (r * (floor(f(4) * p) / f(1.5) - one), h, f(0))
    if id_ == 'holdjump': return (-r if p < f(0.5) else r, h, f(0))
    if id_ == 'sway': return (r * sin(A) * abs(sin(A)), h, f(0))
    if id_ == 'pulse': return (f(0), h, r * (two * abs(sin(A)) - one))
    if id_ == 'slalom': return (r * sin(two * A), h, r * (two * p - one))
    if id_ == 'stagger':
        n = floor(f(4) * p)
        return (r * (n * n / f(4.5) - one), h, f(0))
    if id_ == 'circle': return (r * cos(A), h, r * sin(A))
    if id_ == 'ellipse': return (r * cos(A), h, f(0.5) * r * sin(A))
    if id_ == 'vloop': return (r * cos(A), r * sin(A), f(0))
    if id_ == 'orbitrise': return (r * cos(A), two * p - one, r * sin(A))
    if id_ == 'tiltorbit': return (r * cos(A), f(0.4) * r * sin(A), r * sin(A))
    if id_ == 'wobble':
        m = f(0.7) + f(0.3) * sin(f(3) * A)
        return (r * cos(A) * m, h, r * sin(A) * m)
    if id_ == 'halforbit':
        B = (f(0.5) * tri(p) + f(0.5)) * PI * d
        return (r * cos(B), h, r * sin(B))
    if id_ == 'retrograde':
        return (r * cos(A) + f(0.28) * r * cos(f(-3) * A), h, r * sin(A) + f(0.28) * r * sin(f(-3) * A))
    if id_ == 'orbitfall':
        g = one if h == 0 else abs(h)
        return (r * cos(A), (one - two * p) * g, r * sin(A))
    if id_ == 'eccentric':
        m = f(0.64) * r / (f(0.6) * cos(A) + one)
        return (m * cos(A), h, m * sin(A))
    if id_ == 'doubleorbit':
        return (r * cos(A) + f(0.35) * r * cos(two * A), h, r * sin(A) + f(0.35) * r * sin(two * A))
    if id_ == 'precess':
        B = A + f(0.9) * sin(f(0.25) * A)
        return (r * cos(B), h, f(0.7) * r * sin(B))
    if id_ == 'lissajous': return (r * sin(a * A), h, r * sin(b * A))
    if id_ == 'lissphase': return (r * sin(a * A + f(1.5707963)), h, r * sin(b * A))
    if id_ == 'liss3d': return (r * sin(a * A), r * sin(b * A), r * cos(a * A))
    if id_ == 'harmonograph':
        e = f(0.35) + f(0.65) * (one - abs(two * p - one))
        return (e * r * sin(a * A), h, e * r * sin(b * A + f(0.7853981)))
    if id_ == 'rose': return orbit(r * cos(a * A))
    if id_ == 'cardioid':
        m = r * (one - sin(A))
        return (f(0.5) * m * cos(A), h, f(0.5) * m * sin(A))
    if id_ == 'limacon': return orbit(r * (f(0.62) + f(0.38) * cos(A)))
    if id_ == 'clover': return orbit(r * sin(two * A))
    if id_ == 'epicycloid':
        k = a + one
        return (r * (k * cos(A) - cos(k * A)) / (a + two), h, r * (k * sin(A) - sin(k * A)) / (a + two))
    if id_ == 'torusknot':
        m = f(0.5) + f(0.2) * cos(b * A)
        return (r * m * cos(a * A), f(0.4) * r * sin(b * A), r * m * sin(a * A))
    if id_ in ('hypo', 'hypo3d', 'trochoid', 'star'):
        g = max(a, f(2.5))
        k = g - one
        c = {'hypo': f(1), 'hypo3d': f(1), 'trochoid': f(0.6), 'star': f(1.6)}[id_]
        y = f(0.35) * r * sin(a * A) if id_ == 'hypo3d' else h
        if c == 1:
            return (r * (k * cos(A) + cos(k * A)) / g, y, r * (k * sin(A) - sin(k * A)) / g)
        return (r * (k * cos(A) + c * cos(k * A)) / g, y, r * (k * sin(A) - c * sin(k * A)) / g)
    if id_ == 'archspiral': return orbit(r * p)
    if id_ == 'logspiral': return orbit(r * exp(f(1.7) * p - f(1.7)))
    if id_ == 'spiralin': return orbit(r * (one - p))
    if id_ == 'spiralinout': return orbit(r * abs(two * p - one))
    if id_ == 'conical': return (r * p * cos(A), two * p - one, r * p * sin(A))
    if id_ in ('helix', 'dhelix'): return (r * cos(A), two * p - one, r * sin(A))
    if id_ == 'vortex':
        m = (one - p) * r
        B = (two * p + one) * A
        return (m * cos(B), one - two * p, m * sin(B))
    if id_ == 'fermat': return (sqrt(p) * r * cos(two * A), h, sqrt(p) * r * sin(two * A))
    if id_ == 'coil': return (r * cos(f(4) * A), two * p - one, r * sin(f(4) * A))
    if id_ == 'spiralup': return (r * p * cos(two * A), two * p - one, r * p * sin(two * A))
    if id_ == 'hyperspiral':
        m = one - one / (f(6) * p + one)
        return (m * r * cos(two * A), h, m * r * sin(two * A))
    if id_ == 'pass_lr': return (two * r * s, h, f(0))
    if id_ == 'pass_rl': return (-two * r * s, h, f(0))
    if id_ == 'pass_fb': return (f(0), h, two * r * s)
    if id_ == 'pass_bf': return (f(0), h, -two * r * s)
    if id_ == 'pass_diag': return (two * r * s, h, two * r * s)
    if id_ == 'pass_cross': return (two * r * s, h, -two * r * s)
    if id_ == 'pass_over': return (two * r * s, r * sin(PI * p), f(0))
    if id_ == 'pass_under': return (two * r * s, -r * sin(PI * p), f(0))
    if id_ == 'pass_arc': return (two * r * s, h, f(0.4) * r - f(0.8) * r * cos(PI * p))
    if id_ == 'pass_zoom': return (f(0), h, f(0.3) * r - f(2.5) * r * (one - p * p))
    if id_ == 'pass_strafe': return (two * r * s, h, f(0.5) * r * sin(PI * p))
    if id_ == 'pass_swoop': return (two * r * s, f(-0.8) * r * s, f(0.4) * r * sin(PI * p))
    if id_ == 'wall_front': return (r * tri(p), h, r)
    if id_ == 'wall_back': return (r * tri(p), h, -r)
    if id_ == 'wall_left': return (-r, h, r * tri(p))
    if id_ == 'wall_right': return (r, h, r * tri(p))
    if id_ == 'ceiling': return (r * cos(A), r, r * sin(A))
    if id_ == 'floor_ring': return (r * cos(A), -r, r * sin(A))
    if id_ in ('box_h', 'box_v', 'edge_walk', 'frame_front'):
        u, w = square_walk(p)
        if id_ == 'box_h': return (r * u, h, r * w)
        if id_ == 'box_v': return (r * u, r * w, f(0.8) * r)
        if id_ == 'edge_walk': return (r * u, f(0.7) * r if p < f(0.5) else f(-0.7) * r, r * w)
        return (f(0.9) * r * u, f(0.7) * r * w, r)
    if id_ == 'corner_diag': return (r * tri(p), r * tri(p), r * tri(p))
    if id_ == 'sweep_walls':
        cx, cz = [(0, -1), (1, 0), (0, 1), (-1, 0)][int(floor(f(4) * p)) % 4]
        return (r * f(cx), r * (two * fract(f(4) * p) - one), r * f(cz))
    if id_ == 'rise': return (f(0), r * (two * p - one), f(0))
    if id_ == 'fall': return (f(0), r * (one - two * p), f(0))
    if id_ == 'rain':
        i = floor(f(3) * p)
        return (f(1.6) * r * (hash_(f(127.1) * i + f(2.3)) - f(0.5)), r * (one - two * (f(3) * p - i)),
                f(1.6) * r * (hash_(f(127.1) * i + f(7.1)) - f(0.5)))
    if id_ == 'risefall': return (f(0), r * sin(A), f(0))
    if id_ == 'bob': return (f(0), h + f(0.3) * r * sin(A), f(0))
    if id_ == 'column': return (f(0.3) * r * cos(f(3) * A), r * (two * p - one), f(0.3) * r * sin(f(3) * A))
    if id_ == 'elevator': return (f(0), r * (floor(f(4) * p) / f(1.5) - one), f(0))
    if id_ == 'cascade':
        dd = f(0.5) * floor(f(4) * p)
        return (r * (dd - f(0.75)), r * (one - dd), f(0))
    if id_ == 'hover':
        return (f(0.15) * r * sin(f(0.7) * A), h + f(0.2) * r * sin(A), f(0.15) * r * cos(f(0.5) * A))
    if id_ == 'plummet': return (f(0), r * (one - two * (p * p)), f(0))
    if id_ == 'ascend': return (f(0), r * (two * sqrt(p) - one), f(0))
    if id_ == 'updown_spiral': return (f(0.6) * r * cos(two * A), r * sin(A), f(0.6) * r * sin(two * A))
    if id_ == 'dome_sweep': return (f(0), r * sin(PI * p), r * cos(PI * p))
    if id_ == 'height_orbit': return (f(0.8) * r * cos(A), f(0.6) * r, f(0.8) * r * sin(A))
    if id_ == 'overhead': return (f(0.25) * r * cos(A), f(0.9) * r, f(0.25) * r * sin(A))
    if id_ == 'zenith_dive': return (f(0.2) * r * sin(A), r * (one - two * p), f(0.2) * r * cos(A))
    if id_ == 'sphere_walk':
        return (r * sin(PI * p) * cos(f(5) * A), r * cos(PI * p), r * sin(PI * p) * sin(f(5) * A))
    if id_ == 'dome_spiral':
        return (r * cos(PI * p / two) * cos(f(4) * A), r * sin(PI * p / two), r * cos(PI * p / two) * sin(f(4) * A))
    if id_ == 'front_height': return (f(0.7) * r * sin(A), f(0.65) * r, f(0.8) * r)
    if id_ == 'rear_height': return (f(0.7) * r * sin(A), f(0.65) * r, f(-0.8) * r)
    if id_ == 'layer_shift':
        return (f(0.7) * r * cos(f(3) * A), f(0.7) * r * (floor(f(3) * p) - one), f(0.7) * r * sin(f(3) * A))
    if id_ == 'cocoon':
        return (f(0.3) * r * cos(two * A), f(0.25) * r * sin(f(3) * A), f(0.3) * r * sin(two * A))
    if id_ == 'shell':
        m = r * (f(0.2) + f(0.8) * abs(sin(PI * p)))
        return (m * cos(f(3) * A), f(0.6) * m * sin(two * A), m * sin(f(3) * A))
    if id_ == 'figure8_3d': return (r * sin(A), f(0.5) * r * sin(two * A), f(0.7) * r * sin(two * A))
    if id_ == 'swing': return (r * sin(A), h + f(0.25) * r * abs(sin(A)), f(0))
    if id_ == 'damped': return (exp(f(-3) * p) * r * sin(f(4) * A), h, f(0))
    if id_ == 'settle':
        e = exp(f(-2.5) * p)
        return (e * r * sin(f(5) * A), h + f(0.5) * e * (one - p) * r, f(0))
    if id_ == 'wobbledown':
        m = one - f(0.85) * p
        return (m * r * cos(f(3) * A), h, m * r * sin(f(3) * A))
    if id_ == 'chaoliss2':
        return (r * sin(f(1.732) * A), f(0.5) * r * sin(f(2.236) * A), r * cos(f(1.414) * A))
    if id_ == 'driftwave':
        return (r * (f(0.7) * sin(A) + f(0.3) * sin(f(9) * A)), h, r * (f(0.7) * cos(A) + f(0.3) * cos(f(7) * A)))
    if id_ == 'stutter':
        g = floor(f(8) * p) * f(127.1)
        return (two * r * (hash_(g + f(1.7)) - f(0.5)), h, two * r * (hash_(g + f(9.3)) - f(0.5)))
    if id_ == 'scatter':
        G = floor(f(16) * p) * f(127.1)
        return (two * r * (hash_(G + f(3.1)) - f(0.5)), r * (hash_(G + f(5.9)) - f(0.5)),
                two * r * (hash_(G + f(8.2)) - f(0.5)))
    return (f(0), h, f(0))


BASE_IDS = '''line depth elevation diagonal zigzag bounce step holdjump sway pulse slalom stagger
circle ellipse vloop orbitrise tiltorbit wobble halforbit retrograde orbitfall eccentric doubleorbit precess
lissajous lissphase liss3d harmonograph rose cardioid limacon clover
epicycloid torusknot hypo hypo3d trochoid star
archspiral logspiral spiralin spiralinout conical helix dhelix vortex fermat coil spiralup hyperspiral
pass_lr pass_rl pass_fb pass_bf pass_diag pass_cross pass_over pass_under pass_arc pass_zoom pass_strafe pass_swoop
wall_front wall_back wall_left wall_right ceiling floor_ring box_h box_v corner_diag edge_walk frame_front sweep_walls
rise fall rain risefall bob column elevator cascade hover plummet ascend updown_spiral
dome_sweep height_orbit overhead zenith_dive sphere_walk dome_spiral front_height rear_height layer_shift cocoon
shell figure8_3d swing damped settle wobbledown chaoliss2 driftwave stutter scatter'''.split()
assert len(BASE_IDS) == 106

STATEFUL_IDS = ('pendulum dpendulum gbounce spring brownian drift flutter breathe lorenz rossler aizawa rndwalk '
                'perlinflow jitterorbit glitchjump chaoliss').split()

# alias -> (base, a, b); b 0 keeps the track's b.
ALIASES = {'liss12': ('lissajous', 1, 2), 'liss23': ('lissajous', 2, 3), 'liss34': ('lissajous', 3, 4),
           'liss35': ('lissajous', 3, 5), 'liss54': ('lissajous', 5, 4), 'liss45': ('lissajous', 4, 5),
           'liss57': ('lissajous', 5, 7), 'liss67': ('lissajous', 6, 7), 'liss78': ('lissajous', 7, 8),
           'liss3d': ('liss3d', 3, 2), 'torusknot': ('torusknot', 2, 3),
           'spirograph': ('epicycloid', 5, 0), 'nephroid': ('epicycloid', 2, 0), 'gearmesh': ('epicycloid', 7, 0),
           'deltoid': ('hypo', 3, 0), 'astroid': ('hypo', 4, 0), 'hypocycloid': ('hypo', 5, 0)}
for n in (2, 3, 4, 5, 7, 8, 9, 11, 13): ALIASES['rose%d' % n] = ('rose', n, 0)
for n in range(3, 10): ALIASES['epi%d' % n] = ('epicycloid', n, 0)
for n in (6, 7, 8): ALIASES['hypo%d' % n] = ('hypo', n, 0)
for n in (5, 7): ALIASES['hypo3d%d' % n] = ('hypo3d', n, 0)
for n in (4, 6): ALIASES['troch%d' % n] = ('trochoid', n, 0)
for n in (5, 7): ALIASES['star%d' % n] = ('star', n, 0)
assert len(ALIASES) == 42


def place(v, P):
    """Stretch, tilts about x, y and z (only when non-zero), offsets."""
    x, y, z = v[0] * P['stretchX'], v[1] * P['stretchY'], v[2] * P['stretchZ']
    if P['tiltX'] != 0:
        t = P['tiltX'] * PI / f(180)
        c, s = cos(t), sin(t)
        y, z = y * c - z * s, y * s + z * c
    if P['tiltY'] != 0:
        t = P['tiltY'] * PI / f(180)
        c, s = cos(t), sin(t)
        x, z = x * c + z * s, z * c - x * s
    if P['tiltZ'] != 0:
        t = P['tiltZ'] * PI / f(180)
        c, s = cos(t), sin(t)
        x, y = x * c - y * s, x * s + y * c
    return (x + P['offX'], y, z + P['offZ'])


def position(id_, P, p):
    base, a, b = id_, P['a'], P['b']
    if id_ in ALIASES:
        base, aa, bb = ALIASES[id_]
        a = f(aa)
        if bb != 0: b = f(bb)
    d = P['dir']
    if d == 0:
        d, p = f(1), f(1) - abs(f(2) * p - f(1))
    return place(figure(base, P['radius'], P['height'], d, a, b, p), P)


FIELDS = ('radius height dir a b offX offZ tiltX tiltY tiltZ stretchX stretchY stretchZ').split()
PARAM_SETS = [
    dict(radius=0.7, height=0.25, dir=0, a=3, b=2, offX=0.1, offZ=-0.2, tiltX=0, tiltY=0, tiltZ=0,
         stretchX=1, stretchY=1, stretchZ=1),
    dict(radius=1.3, height=-0.4, dir=2, a=5, b=4, offX=-0.35, offZ=0.6, tiltX=30, tiltY=-45, tiltZ=12.5,
         stretchX=1.5, stretchY=0.75, stretchZ=-1),
    dict(radius=0.45, height=0, dir=-1, a=1, b=0, offX=0, offZ=0.25, tiltX=-90, tiltY=0, tiltZ=90,
         stretchX=0.5, stretchY=2, stretchZ=1.25),
]
PARAM_SETS = [{k: F(v) for k, v in s.items()} for s in PARAM_SETS]
# Sixteen phases over the cycle, off the quarter marks except for 0 and 0.5.
PHASES = [F(k) / F(16) + (F(0) if k in (0, 8) else F(0.0137)) for k in range(16)]
HASHED = {'rain', 'stutter', 'scatter'}


def g9(v):
    return '%.9g' % v


def print_figures():
    from_catalogue = sorted(set(BASE_IDS) | set(ALIASES) | set(STATEFUL_IDS))
    for id_ in from_catalogue:
        base = ALIASES.get(id_, (id_,))[0]
        for P in PARAM_SETS:
            for p in PHASES:
                v = position(id_, P, p)
                slack = [F(0)] * 3
                if base in HASHED:
                    # How far one ulp of sin inside the hash moves each component.
                    for nudge in (-1, 1):
                        HASH_NUDGE[0] = nudge
                        w = position(id_, P, p)
                        slack = [max(sl, abs(wi - vi)) for sl, wi, vi in zip(slack, w, v)]
                    HASH_NUDGE[0] = 0
                print(id_, ' '.join(g9(P[k]) for k in FIELDS), g9(p), ' '.join(g9(c) for c in v),
                      ' '.join(g9(c) for c in slack))


def draw(state):
    x = state[0]
    x ^= (x << 13) & 0xFFFFFFFFFFFFFFFF
    x ^= x >> 7
    x ^= (x << 17) & 0xFFFFFFFFFFFFFFFF
    state[0] = x
    return F(x % 10000) / F(10000)


def sdraw(state):
    return f(2) * draw(state) - f(1)


def clamp(v, lo, hi):
    return min(max(v, lo), hi)


class State:
    def __init__(self):
        self.pos = [F(0)] * 3
        self.vel = [F(0)] * 3
        self.seed = [0x2545F4914F6CDD1D]
        self.last_beat = -1
        self.phase = F(0)


def step(id_, s, beat, dt, R):
    """One step of a stateful generator; returns the output offset."""
    zero = F(0)
    if id_ in ('pendulum', 'dpendulum', 'flutter', 'breathe', 'perlinflow', 'jitterorbit', 'chaoliss'):
        s.phase = s.phase + dt
    t = s.phase
    if id_ == 'pendulum': return [R * sin(f(2) * t), zero, zero]
    if id_ == 'dpendulum': return [R * sin(f(3) * t) * exp(f(-0.3) * t), zero, zero]
    if id_ == 'gbounce':
        s.vel[1] = s.vel[1] + dt * f(-9.8) * f(0.1)
        y = s.pos[1] + s.vel[1] * dt
        if y < -R:
            y = -R
            s.vel[1] = f(0.8) * abs(s.vel[1])
        s.pos = [clamp(c, -R, R) for c in (s.pos[0], y, s.pos[2])]
        return list(s.pos)
    if id_ == 'spring':
        s.vel = [v + (f(-20) * p - f(2) * v) * dt for p, v in zip(s.pos, s.vel)]
        s.pos = [clamp(p + v * dt, -R, R) for p, v in zip(s.pos, s.vel)]
        return list(s.pos)
    if id_ in ('brownian', 'glitchjump', 'rndwalk'):
        if beat != s.last_beat:
            s.last_beat = beat
            ux, uy, uz = sdraw(s.seed), sdraw(s.seed), sdraw(s.seed)
            y = uy * R if id_ == 'glitchjump' else uy * f(0.5) * R
            jump = [ux * R, y, uz * R]
            if id_ == 'rndwalk':
                s.vel = jump
            else:
                s.pos = jump
        if id_ == 'rndwalk':
            s.pos = [p + v * dt for p, v in zip(s.pos, s.vel)]
            return [clamp(c, -R, R) for c in s.pos]
        return list(s.pos)
    if id_ == 'drift':
        s.pos[0] = s.pos[0] + sdraw(s.seed) * dt * R * f(0.3)
        s.pos[2] = s.pos[2] + sdraw(s.seed) * dt * R * f(0.3)
        return [clamp(c, -R, R) for c in s.pos]
    if id_ == 'flutter':
        u = sdraw(s.seed)
        return [f(0.3) * R * sin(f(5) * t) + f(0.1) * u, f(0.2) * R * cos(f(7) * t), f(0.3) * R * sin(f(3) * t)]
    if id_ == 'breathe': return [zero, zero, -R * (f(0.5) * sin(t) + f(0.5))]
    if id_ in ('lorenz', 'rossler', 'aizawa'):
        x, y, z = s.pos if any(c != 0 for c in s.pos) else [f(0.1), zero, zero]
        if id_ == 'lorenz':
            h = f(0.5) * dt
            n = [x + f(10) * (y - x) * h, y + ((f(28) - z) * x - y) * h, z + (x * y - f(2.6666667) * z) * h]
            k = f(0.04)
        elif id_ == 'rossler':
            n = [x + (-y - z) * dt, y + (x + f(0.2) * y) * dt, z + ((x - f(5.7)) * z + f(0.2)) * dt]
            k = f(0.1)
        else:
            n = [x + (x * (z - f(0.7)) - f(3.5) * y) * dt, y + (y * (z - f(0.7)) + f(3.5) * x) * dt,
                 z + (f(0.6) + f(0.95) * z - z * z * z / f(3) - (x * x + y * y) * (f(1) + f(0.25) * z)
                      + f(0.1) * z * (x * x * x)) * dt]
            k = f(0.5)
        s.pos = n
        return [clamp(k * c, f(-1), f(1)) * R for c in n]
    if id_ == 'perlinflow':
        return [R * sin(f(0.7) * t) * cos(f(0.3) * t), f(0.4) * R * sin(f(0.4) * t), R * cos(f(0.5) * t) * sin(f(0.2) * t)]
    if id_ == 'jitterorbit':
        u1, u2, u3 = sdraw(s.seed), sdraw(s.seed), sdraw(s.seed)
        return [R * cos(f(2) * t) + f(0.15) * R * u1, f(0.3) * f(0.15) * R * u2, R * sin(f(2) * t) + f(0.15) * R * u3]
    if id_ == 'chaoliss': return [R * sin(t), f(0.5) * R * sin(f(1.4142) * t), R * sin(f(1.732) * t)]
    return list(s.pos)


def print_stateful():
    # 600 steps of 1/120 s from a fresh state, a new beat every 50 steps.
    dt, R = F(0.008333334), F(0.8)
    for id_ in STATEFUL_IDS:
        s = State()
        for n in range(600):
            beat = n // 50
            out = step(id_, s, beat, dt, R)
            print(id_, g9(R), n, beat, ' '.join(g9(c) for c in out), ' '.join(g9(c) for c in s.pos + s.vel),
                  s.seed[0], g9(s.phase))


def print_draws():
    state = [0x2545F4914F6CDD1D]
    for _ in range(10000):
        u = draw(state)
        print(state[0], g9(u))


{'figures': print_figures, 'stateful': print_stateful, 'draws': print_draws}[sys.argv[1]]()
