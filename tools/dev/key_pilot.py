#!/usr/bin/env python3
# key_pilot.py - a developer's test driver for the real game: starts korrin on an
# X display (Xvfb), picks a course and a car by keyboard and drives a 1P Game race
# by holding keys through XTest, as a player holds them. It follows a reference
# line (a korrin-replay --trace of an autopilot drive of the same course and car)
# by pure pursuit, and reads where the car is from the game's KORRIN_STEP_LOG: the
# keys are its only input to the game.
#
#   key_pilot.py --display :310 --course 1 --car 2 --reference TRACE --out DIR
#                [--build DIR] [--caution 0.95] [--shots 30,75] [--view F4] [--delay STEPS]
#
# The reference, from a build folder:
#   build/tools/autopilot --data build/bin --course 1 --car 2 --record ref.txt
#   build/tools/korrin-replay verify --trace TRACE ref.txt
#
# DIR gets steps.log (the game's), pilot.log (the decisions), shot_*.png and
# home/ (HOME and the XDG folders: the time-attack record lands in
# home/data/korrin/records). The game runs in a network namespace of its own
# (unshare -n), so another running korrin does not stop it from starting.
import argparse, ctypes, math, os, subprocess, sys, time

ap = argparse.ArgumentParser()
ap.add_argument('--display', required=True)
ap.add_argument('--course', type=int, required=True)
ap.add_argument('--car', type=int, required=True)
ap.add_argument('--reference', required=True)
ap.add_argument('--out', required=True)
ap.add_argument('--build', default='build', help='the build folder (its bin/ holds the game)')
ap.add_argument('--caution', type=float, default=0.95, help='share of the reference speed aimed for')
ap.add_argument('--shots', default='', help='seconds into the race for screenshots, comma separated')
ap.add_argument('--view', default='', help='F-key to press once the race runs (F3, F4)')
ap.add_argument('--line-offset', type=float, default=0, help='cross the lap line this far right (+) or left')
ap.add_argument('--delay', type=int, default=0, help='steps (of 50 ms) the pilot reacts late')
ap.add_argument('--limit', type=float, default=600, help='seconds of race before giving up')
args = ap.parse_args()

os.makedirs(args.out, exist_ok=True)
home = os.path.join(args.out, 'home')
for d in ('config', 'data', 'state'):
    os.makedirs(os.path.join(home, d), exist_ok=True)
steplog = os.path.join(args.out, 'steps.log')
open(steplog, 'w').close()

# --- XTest ---------------------------------------------------------------
X11 = ctypes.cdll.LoadLibrary('libX11.so.6')
Xtst = ctypes.cdll.LoadLibrary('libXtst.so.6')
X11.XOpenDisplay.restype = ctypes.c_void_p
X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
X11.XStringToKeysym.restype = ctypes.c_ulong
X11.XStringToKeysym.argtypes = [ctypes.c_char_p]
X11.XKeysymToKeycode.restype = ctypes.c_ubyte
X11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X11.XFlush.argtypes = [ctypes.c_void_p]
Xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
dpy = X11.XOpenDisplay(args.display.encode())
if not dpy:
    sys.exit(f'cannot open display {args.display}')
codes = {}
def code(name):
    if name not in codes:
        codes[name] = X11.XKeysymToKeycode(dpy, X11.XStringToKeysym(name.encode()))
    return codes[name]
def key(name, down):
    Xtst.XTestFakeKeyEvent(dpy, code(name), 1 if down else 0, 0)
    X11.XFlush(dpy)
def tap(name, wait):
    key(name, True); time.sleep(0.15); key(name, False); time.sleep(wait)
held = set()
def hold(keys):
    global held
    for k in held - keys: key(k, False)
    for k in keys - held: key(k, True)
    held = set(keys)

# --- the car, as the car table has it: the pilot knows its car as a player does
# (steer step and limit, steering factors at full throttle and brake, pedals).
CARS = {  # steerStep, steerLimit, factorThrottle, factorBrake, accelMax, accelMin, throttleStep, brakeStep, retention
    1: (500, 2900, 1.0, 1.0, 5, -5, 2.0, 2.0, 0.98), 2: (500, 7000, 0.9, 1.5, 6, -3, 2.0, 2.0, 0.99),
    3: (200, 7000, 0.9, 1.5, 6, -3, 2.0, 2.0, 0.99), 4: (200, 7000, 2.0, 0.5, 6, -3, 2.0, 2.0, 0.99),
    5: (800, 4000, 0.5, 2.0, 6, -3, 0.6, 1.0, 0.99), 6: (1000, 3000, 0.9, 2.5, 6, -3, 0.6, 1.0, 0.99),
    7: (200, 7000, 1.3, 1.0, 12, -3, 0.3, 0.2, 0.97), 8: (200, 4000, 0.7, 1.7, 12, -3, 1.9, 1.2, 0.98),
    9: (1600, 4000, 1.0, 0.7, 5, -4, 0.3, 0.3, 0.995), 10: (600, 3000, 1.0, 1.0, 5, -5, 0.3, 0.3, 0.995),
    11: (600, 3000, 1.0, 1.2, 8, -9, 0.3, 0.9, 0.999)}
STEP, LIMIT, F_THR, F_BRK, A_MAX, A_MIN, T_STEP, B_STEP, RETAIN = CARS[args.car]

def steer_after(steer, choice):
    # The steer the driving model holds after one step with this choice
    # (-1 left, 0 none, +1 right): the key, then the self-centring.
    s = steer + choice * 2 * STEP
    s = int(s)
    if abs(s) < abs(int(STEP)): s = int(s * 0.9)
    else: s = int(s - math.copysign(STEP, s))
    return max(-LIMIT, min(LIMIT, s))

def steer_factor(accel):
    if accel > 0:
        r = accel / A_MAX
        return (1 - r) + r * F_THR
    r = accel / A_MIN
    return (1 - r) + r * F_BRK

# --- the reference line ----------------------------------------------------
ref = []  # (x, y, z, speed, lapCounter)
lines = open(args.reference).read().split('\n')
for ln in lines:
    f = ln.split()
    if len(f) < 8: continue
    step = int(f[0])
    if step <= 48: continue
    ref.append((float(f[1]), float(f[2]), float(f[3]), int(f[4]), int(f[6])))
ref = ref[:-19]  # the run-out
# --line-offset: cross the lap line that far to the right (+) or left of the
# reference, moving over on the 20 units before it.
if args.line_offset:
    ref = [(x + args.line_offset * min(1.0, (z + 40) / 20), y, z, sp, lc) if abs(x) < 6 and -40 < z < 2
           else (x, y, z, sp, lc) for x, y, z, sp, lc in ref]
cum = [0.0]
for a, b in zip(ref, ref[1:]):
    cum.append(cum[-1] + math.hypot(b[0] - a[0], b[2] - a[2]))

# Curvature of the reference (per unit), from its heading change over a few points.
heads = [math.atan2(b[0] - a[0], b[2] - a[2]) for a, b in zip(ref, ref[1:])] + [0.0]
heads[-1] = heads[-2]
curv = []
for i in range(len(ref)):
    a, b = max(0, i - 3), min(len(ref) - 2, i + 3)
    d = cum[b] - cum[a]
    dh = heads[b] - heads[a]
    while dh > math.pi: dh -= 2 * math.pi
    while dh < -math.pi: dh += 2 * math.pi
    curv.append(abs(dh) / d if d > 0.2 else 0.0)

# The reference stood at the start: its slowest corner is the least it asks for.
floor_speed = min(r[3] for r in ref[100:-100]) if len(ref) > 300 else 60

def nearest(px, pz, lap, around):
    lo, hi = max(0, around - 40), min(len(ref), around + 160)
    best, bi = 1e18, around
    for i in range(lo, hi):
        d = (ref[i][0] - px) ** 2 + (ref[i][2] - pz) ** 2
        if d < best: best, bi = d, i
    if best > 36:  # lost: look along this lap of the reference
        for i, r in enumerate(ref):
            if r[4] != lap: continue
            d = (r[0] - px) ** 2 + (r[2] - pz) ** 2
            if d < best: best, bi = d, i
    return bi, math.sqrt(best)

def wrap(a):
    while a > math.pi: a -= 2 * math.pi
    while a < -math.pi: a += 2 * math.pi
    return a

# --- the game --------------------------------------------------------------
env = {'DISPLAY': args.display, 'PATH': '/usr/bin:/bin', 'HOME': home,
       'XDG_CONFIG_HOME': os.path.join(home, 'config'), 'XDG_DATA_HOME': os.path.join(home, 'data'),
       'XDG_STATE_HOME': os.path.join(home, 'state'), 'SDL_AUDIODRIVER': 'dummy',
       'KORRIN_WINDOWED': '1', 'KORRIN_STEP_LOG': steplog, 'KORRIN_LANGUAGE': 'ja'}
game = subprocess.Popen(['unshare', '-n', 'taskset', '-c', '4-14', './korrin'],
                        cwd=os.path.join(args.build, 'bin'), env=env,
                        stdout=open(os.path.join(args.out, 'game.out'), 'w'), stderr=subprocess.STDOUT)
# Stopped from outside, the pilot takes its game with it.
import atexit, signal
def end_game():
    if game.poll() is None:
        game.terminate()
        try: game.wait(10)
        except subprocess.TimeoutExpired: game.kill()
atexit.register(end_game)
signal.signal(signal.SIGTERM, lambda *a: sys.exit(1))
xenv = {'DISPLAY': args.display, 'PATH': '/usr/bin:/bin'}
win = ''
for _ in range(50):
    time.sleep(0.2)
    r = subprocess.run(['xdotool', 'search', '--name', 'VELGRANE'], env=xenv, capture_output=True, text=True)
    if r.stdout.split():
        win = r.stdout.split()[0]; break
if not win:
    game.kill(); sys.exit('no game window')
time.sleep(2.0)
subprocess.run(['xdotool', 'windowfocus', win], env=xenv)
def shot(name):
    subprocess.run(['import', '-window', win, os.path.join(args.out, name)], env=xenv)

tap('space', 1.0)                      # title
tap('space', 1.5)                      # 1P Game
for _ in range(args.course - 1): tap('Down', 0.6)
tap('space', 1.2)                      # the course
for _ in range(args.car - 1): tap('Down', 0.5)
tap('space', 1.0)                      # the car
tap('space', 0.2)                      # the music: the race starts

# --- the drive -------------------------------------------------------------
plog = open(os.path.join(args.out, 'pilot.log'), 'w')
src = open(steplog)
buf = ''
idx, prev_heading, steps, t_race = 0, None, 0, None
last_line_time = time.monotonic()
shots = [float(s) for s in args.shots.split(',') if s]
contacts, last_dur, last = 0, None, None
view_pressed = False
seen = []
while game.poll() is None:
    chunk = src.readline()
    if not chunk:
        if t_race is not None and time.monotonic() - last_line_time > 3.0: break
        if t_race is not None and time.monotonic() - t_race > args.limit: break
        time.sleep(0.003); continue
    buf += chunk
    if not buf.endswith('\n'): continue
    f = buf.split(); buf = ''
    last_line_time = time.monotonic()
    step = int(f[0]); px, py, pz = float(f[1]), float(f[2]), float(f[3])
    hx, hz = float(f[4]), float(f[6])
    speed, dur, lapc, lap, laptime = int(f[7]), int(f[8]), int(f[9]), int(f[10]), float(f[11])
    # Every crossing of the lap line's plane (z = 0) near the start, and what it counted.
    if last is not None and abs(px) < 12 and (last[3] < 0) != (pz < 0):
        plog.write(f'crossing at step {step}: x {px:.3f} y {py:.3f} counter {last[6]} -> {lapc}\n')
    last = (step, px, py, pz, speed, dur, lapc, lap, laptime)
    if last_dur is not None and dur < last_dur:
        contacts += 1
        plog.write(f'contact at step {step}: lap {lap} t {laptime:.2f} at ({px:.1f}, {pz:.1f}) speed {speed} '
                   f'durability {last_dur} -> {dur}\n')
    last_dur = dur
    if step < 48: continue
    if t_race is None:
        t_race = time.monotonic()
        if args.view:
            tap(args.view, 0.0)
    if dur <= 0 or lapc > 3: break
    while shots and time.monotonic() - t_race >= shots[0]:
        shot(f'shot_{int(shots.pop(0)):03d}.png')
    steer, accel, vx, vz = int(f[12]), float(f[13]), float(f[14]), float(f[16])
    # A slower driver: decide from what the car did --delay steps ago.
    seen.append((px, pz, hx, hz, speed, steer, accel, vx, vz, lapc))
    if len(seen) > args.delay + 1: seen.pop(0)
    px, pz, hx, hz, speed, steer, accel, vx, vz, lapc = seen[0]
    heading = math.atan2(hx, hz)
    yaw = 0.0 if prev_heading is None else wrap(heading - prev_heading)
    prev_heading = heading
    idx, off = nearest(px, pz, lapc, idx)
    v = max(0.05, abs(speed) * 0.002)               # units a step
    # Steering: pure pursuit on the reference, a short look where it bends hard,
    # from where the car is going (its motion lags its nose in a slide).
    k_ahead, j = 0.0, idx
    while j + 1 < len(ref) and cum[j] - cum[idx] < 16.0:
        k_ahead = max(k_ahead, curv[j]); j += 1
    look = min(max(0.7 / max(k_ahead, 1e-3), 4.0), 5.0 + 9.0 * v)
    j = idx
    while j + 1 < len(ref) and cum[j] - cum[idx] < look: j += 1
    tx, tz = ref[j][0] - px, ref[j][2] - pz
    gx, gz = hx, hz
    vh = math.hypot(vx, vz)
    if vh > 0.1:
        gx, gz = 0.5 * hx + 0.5 * vx / vh, 0.5 * hz + 0.5 * vz / vh
    alpha = math.atan2(gz * tx - gx * tz, gx * tx + gz * tz)   # + to the right
    dist = max(1.0, math.hypot(tx, tz))
    want_yaw = 2.0 * math.sin(alpha) / dist * v * 57.29578 * 1.15   # degrees a step
    fct = steer_factor(accel)
    wanted = want_yaw / (0.001 * fct) if speed > 100 else want_yaw / (0.001 * fct * max(0.05, speed * 0.01))
    wanted = max(-LIMIT, min(LIMIT, wanted))
    choice = min((-1, 0, 1), key=lambda c: abs(steer_after(steer, c) - wanted))
    keys = {'Left'} if choice < 0 else ({'Right'} if choice > 0 else set())
    # Pedals: slow enough now for every stretch ahead, from the speeds the
    # reference drive had there, braking as this car brakes.
    decel = 0.002 * (0.5 * abs(A_MIN) + (1.0 - RETAIN) * abs(speed))
    ramp = (abs(A_MIN) - 1.0) / max(0.05, B_STEP)
    if accel > 1: ramp += (accel - 1.0) / (2.0 * B_STEP + T_STEP)
    ramp_dist = 0.5 * ramp * v
    allowed = 1e9
    k = idx
    while k + 1 < len(ref) and cum[k] - cum[idx] < 110.0:
        d = cum[k] - cum[idx]
        vk = max(ref[k][3], floor_speed) * 0.002 * args.caution
        allowed = min(allowed, math.sqrt(vk * vk + 2 * decel * max(0.0, d - ramp_dist)))
        k += 2
    target = allowed / 0.002
    if abs(alpha) > 1.2: target = min(target, 60)    # facing away: slowly round
    # What the throttle already built up still adds speed as it dies away.
    coming = (accel - 1.0) ** 2 / (2 * T_STEP) if accel > 1 else 0.0
    if speed + coming < target - 4: keys.add('space')
    elif speed > target + 10: keys.add('b')
    if abs(wanted) >= LIMIT * 0.95 and speed > 120: keys.discard('space')
    hold(keys)
    steps += 1
    plog.write(f'{step} lap {lap}/{lapc} t {laptime:.2f} pos {px:.2f} {pz:.2f} idx {idx} off {off:.2f} '
               f'spd {speed} tgt {target:.0f} acc {accel:.1f} a {alpha:.3f} steer {steer}/{wanted:.0f} dur {dur} {sorted(keys)}\n')
hold(set())
plog.write(f'end: {last} contacts {contacts}\n')
plog.close()
time.sleep(3.0)                        # the run-out, then the results over the car
shot('result.png')
time.sleep(9.0)                        # the results' ten seconds: the title's brand logo
shot('after.png')
game.terminate()
try: game.wait(10)
except subprocess.TimeoutExpired: game.kill()
print(f'course {args.course} car {args.car}: last {last} contacts {contacts}')
