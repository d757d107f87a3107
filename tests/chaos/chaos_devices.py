"""The devices of the test host (chaos_host.cpp, --host): the keys, buttons and
chords the configurations bind, the points of the layout that drags start from
and aim at, the steps that press chords, drag, swipe and unplug the devices,
and the check of the host itself (--check-host)."""

import re
import signal
import time

from chaos_configs import config_text
from chaos_report import sanitizer_report
from chaos_session import Failure, pick

# The in-process devices of the test host (--host): evdev codes of the keys
# the bindings name, on the US layout the compositor starts with.
KEY_CODES = {name: code for code, names in enumerate([
    [], ["Escape"], ["1"], ["2"], ["3"], ["4"], ["5"], ["6"], ["7"], ["8"], ["9"], ["0"], ["minus"], ["equal"],
    ["BackSpace"], ["Tab"], ["q"], ["w"], ["e"], ["r"], ["t"], ["y"], ["u"], ["i"], ["o"], ["p"], ["bracketleft"],
    ["bracketright"], ["Return"], [], ["a"], ["s"], ["d"], ["f"], ["g"], ["h"], ["j"], ["k"], ["l"], ["semicolon"],
    ["apostrophe"], ["grave"], [], ["backslash"], ["z"], ["x"], ["c"], ["v"], ["b"], ["n"], ["m"], ["comma"],
    ["period"], ["slash"], [], [], [], ["space"], [], ["F1"], ["F2"], ["F3"], ["F4"], ["F5"], ["F6"], ["F7"], ["F8"],
    ["F9"], ["F10"], [], [], ["KP_7"], ["KP_8"], ["KP_9"], [], ["KP_4"], ["KP_5"], ["KP_6"], [], ["KP_1"], ["KP_2"],
    ["KP_3"], ["KP_0"]]) for name in names}
KEY_CODES.update(F11=87, F12=88, Home=102, Up=103, Prior=104, Left=105, Right=106, End=107, Down=108, Next=109)
MODIFIER_CODES = {"super": 125, "logo": 125, "mod4": 125, "alt": 56, "mod1": 56, "ctrl": 29, "control": 29,
                  "shift": 42}
BUTTON_CODES = {"MouseLeft": 0x110, "MouseRight": 0x111, "MouseMiddle": 0x112, "MouseBack": 0x113,
                "MouseForward": 0x114}
WHEEL_TURNS = {"WheelUp": ("v", -120), "WheelDown": ("v", 120), "WheelLeft": ("h", -120), "WheelRight": ("h", 120)}
BTN_LEFT, BTN_RIGHT, BTN_MIDDLE = 0x110, 0x111, 0x112
# The built-in bindings (Mod+Escape, which quits, left out).
BUILTIN_CHORDS = ["Mod+" + key for key in ["q", "F1", "Left", "h", "Right", "l", "Up", "k", "Down", "j", "comma",
                                           "period", "r", "f", "m", "t", "p", "w", "o", "WheelUp", "WheelDown"]]
BUILTIN_CHORDS += ["Mod+Shift+" + key for key in ["Left", "h", "Right", "l", "Up", "k", "Down", "j", "r"]]
BUILTIN_CHORDS += ["Mod+Ctrl+comma", "Mod+Ctrl+period", "Mod+Ctrl+f"]
BUILTIN_CHORDS += [f"Mod+{shift}{key}{n}" for n in range(1, 10) for shift in ("", "Shift+") for key in ("", "KP_")]


def config_chords(index):
    """The chords the configuration in use binds: its own and the built-in ones."""
    chords = []
    section = None
    for line in config_text(index).splitlines():
        header = re.match(r"^\[([^\]]+)\]\s*$", line)
        if header:
            section = header.group(1)
        elif section == "keybinds":
            found = re.match(r'^"([^"]+)"\s*=', line)
            if found:
                chords.append(found.group(1))
    return BUILTIN_CHORDS + [c for c in chords if c not in BUILTIN_CHORDS]


def config_mod_code(index):
    found = re.search(r'^mod_key = "(\w+)"', config_text(index), re.M)
    return MODIFIER_CODES.get(found.group(1).lower() if found else "super", 125)


# Points of the layout, resolved when the step runs.
def point(runner, spec):
    """A layout point of a step: in a window, on its title or tab bar, on
    an output or far outside; a window that is not there gives an output."""
    kind = spec.get("at")
    if kind in ("window", "title"):
        # Shown windows first; a title bar is a floating window's, a
        # tab bar a tabbed one's.
        windows = runner.windows()
        windows = [w for w in windows if w.get("visible")] or windows
        if kind == "title":
            wanted = "tabbed" if spec.get("tabbed") else "floating"
            windows = [w for w in windows if w.get(wanted)] or windows
            # And one whose bar is on an output.
            boxes = [(o["position"]["x"], o["position"]["y"], o["logical_size"]["width"],
                      o["logical_size"]["height"]) for o in runner.output_entries()]
            inside = lambda x, y: any(bx <= x < bx + bw and by <= y < by + bh for bx, by, bw, bh in boxes)
            windows = [w for w in windows if inside(w["x"] + w["w"] * spec["fx"], w["y"] + spec["dy"])] or windows
        w = pick(windows, spec["window"]["pick"])
        if w:
            y = w["y"] + (w["h"] * spec["fy"] if kind == "window" else spec["dy"])
            return w["x"] + w["w"] * spec["fx"], y
        spec = {"output": spec["window"], "fx": 0.5, "fy": 0.5}
        kind = "output"
    if kind == "output":
        o = pick(runner.output_entries(), spec["output"]["pick"])
        if not o:
            return None
        size = o["logical_size"]
        return o["position"]["x"] + size["width"] * spec["fx"], o["position"]["y"] + size["height"] * spec["fy"]
    if kind in ("tab", "card"):
        found = pick(host_points(runner, kind + "s"), spec["pick"])
        if found:
            return found[0] + spec["dx"], found[1] + spec["dy"]
        return point(runner, {"at": "output", "output": {"pick": spec["pick"]}, "fx": 0.5, "fy": 0.5})
    return spec["x"], spec["y"]


def host_points(runner, what):
    answer = runner.s.device(f"points {what}").split()
    if not answer or answer[0] != "ok":
        return []
    numbers = [float(v) for v in answer[1:]]
    return list(zip(numbers[0::2], numbers[1::2]))


def cursor(runner):
    answer = runner.s.device("cursor").split()
    if len(answer) != 3 or answer[0] != "ok":
        return None
    return float(answer[1]), float(answer[2])


def press(runner, code):
    if code in runner.s.held_keys:
        return False
    return runner.s.device(f"key {code} 1") == "ok"


def release_drag(runner):
    s = runner.s
    if s.held_button is not None:
        s.device(f"button {s.held_button} 0")
        s.held_button = None
    for code in reversed(s.held_keys):
        s.device(f"key {code} 0")
    s.held_keys = []


def press_chord(runner, chord, hold_ms=0, keep=False):
    """A binding's chord on the in-process keyboard (and mouse, for the
    buttons and the wheel): its modifiers held around the key; with
    `keep` the keys stay down (released with the drag's)."""
    s = runner.s
    parts = chord.rpartition(",")[2].split("+")
    key, names = parts[-1], parts[:-1]
    codes = [config_mod_code(s.config_index) if n == "Mod" else MODIFIER_CODES.get(n.lower()) for n in names]
    pressed = [code for code in codes if code and press(runner, code)]
    if key in BUTTON_CODES:
        if s.held_button != BUTTON_CODES[key] and s.device(f"button {BUTTON_CODES[key]} 1") == "ok":
            s.device(f"button {BUTTON_CODES[key]} 0")
    elif key in WHEEL_TURNS:
        s.device("axis {} {}".format(*WHEEL_TURNS[key]))
    elif key in KEY_CODES and press(runner, KEY_CODES[key]):
        pressed.append(KEY_CODES[key])
    time.sleep(hold_ms / 1000.0)
    if keep:
        s.held_keys += pressed
        return
    for code in reversed(pressed):
        s.device(f"key {code} 0")


# The steps -----------------------------------------------------------------------------------


def chord(runner, step):
    press_chord(runner, pick(config_chords(runner.s.config_index), step["bind"]["pick"]), step.get("hold_ms", 0),
                keep=step["op"] == "chord-down")


def chord_up(runner, step):
    release_drag(runner)


def drag_begin(runner, step):
    s = runner.s
    target = point(runner, step["from"])
    if target is None or not runner.args.host:
        return
    # A drag still held (its end shortened away) lets go first.
    release_drag(runner)
    s.device("warp {:.1f} {:.1f}".format(*target))
    if step["kind"] in ("move", "resize"):
        code = config_mod_code(s.config_index)
        if press(runner, code):
            s.held_keys.append(code)
    button = BTN_RIGHT if step["kind"] == "resize" else BTN_LEFT
    if step["from"].get("middle"):
        button = BTN_MIDDLE
    if s.device(f"button {button} 1") == "ok":
        s.held_button = button
        s.held_kind = step["kind"]


def drag_move(runner, step):
    target = point(runner, step["to"]) if runner.args.host else None
    at = cursor(runner) if target else None
    if not at:
        return
    # In a few motions a frame or so apart, as a hand moves.
    moves = step["moves"]
    dx, dy = (target[0] - at[0]) / moves, (target[1] - at[1]) / moves
    for _ in range(moves):
        runner.s.device(f"move {dx:.2f} {dy:.2f}")
        time.sleep(0.008)


def drag_end(runner, step):
    s = runner.s
    time.sleep(step["hold_ms"] / 1000.0)
    if s.held_button is not None:
        # What the drag became, for --verbose's account of the run.
        grab = s.device("grab").split()[-1]
        key = f"{s.held_kind} drag: {grab}"
        runner.drags[key] = runner.drags.get(key, 0) + 1
    release_drag(runner)


def replug(runner, step):
    # The device goes with what it holds, and comes back.
    s = runner.s
    if s.device(f"unplug {step['device']}") == "ok":
        if step["device"] == "keyboard":
            s.held_keys = []
        elif step["device"] == "mouse":
            s.held_button = None
        time.sleep(step["ms"] / 1000.0)
        s.device(f"plug {step['device']}")


def gesture_begin(runner, step):
    runner.s.device(f"{step['kind']}-begin {step['fingers']}")


def gesture_update(runner, step):
    for _ in range(step["updates"]):
        if step["kind"] == "pinch":
            runner.s.device(f"pinch-update {step['dx']} {step['dy']} {step['scale']} {step['rotation']}")
        else:
            runner.s.device(f"swipe-update {step['dx']} {step['dy']}")
        time.sleep(0.008)


def gesture_end(runner, step):
    runner.s.device(f"{step['kind']}-end {1 if step['cancelled'] else 0}")


# The steps of this file, by their "op".
STEPS = {
    "combo": chord,
    "chord-down": chord,
    "chord-up": chord_up,
    "drag-begin": drag_begin,
    "drag-move": drag_move,
    "drag-end": drag_end,
    "replug": replug,
    "gesture-begin": gesture_begin,
    "gesture-update": gesture_update,
    "gesture-end": gesture_end,
}


# The check of the host ------------------------------------------------------------------------


# The host's commands and their answers, in order: the devices keep their
# state from line to line.
HOST_ANSWERS = [
    ("", "err"), ("bogus 1 2", "err"), ("key", "err"), ("key 30", "err"), ("key 30 2", "err"), ("key -1 1", "err"),
    ("key 99999 1", "err"), ("key 30 0", "err"), ("key 30 1", "ok"), ("key 30 1", "err"), ("key 30 0", "ok"),
    ("button 1 1", "err"), ("button 272 1", "ok"), ("button 272 1", "err"), ("button 272 0", "ok"),
    ("move nan 0", "err"), ("move 1e9 0", "err"), ("move 1 x", "err"), ("move 1 2 3", "err"),
    ("warp 100 120", "ok 100.00 120.00"), ("move 5 -10", "ok 105.00 110.00"), ("cursor", "ok 105.00 110.00"),
    ("axis v 120", "ok"), ("axis z 120", "err"),
    ("swipe-update 1 1", "err"), ("swipe-begin 0", "err"), ("swipe-begin 3", "ok"), ("pinch-begin 2", "err"),
    ("swipe-end 2", "err"), ("pinch-end 0", "err"), ("swipe-end 1", "ok"), ("swipe-end 1", "err"),
    ("pinch-begin 2", "ok"), ("pinch-update 1 1 0 0", "err"), ("pinch-update 1 1 1.1 0", "ok"), ("pinch-end 0", "ok"),
    ("hold-begin 3", "ok"), ("hold-end 0", "ok"), ("grab", "ok none"), ("points tabs", "ok"), ("points nothing", "err"),
    ("unplug tablet", "err"), ("unplug mouse", "ok"), ("move 1 1", "err"), ("unplug mouse", "err"),
    ("plug mouse", "ok"), ("plug mouse", "err"), ("key 30 1", "ok"), ("unplug keyboard", "ok"), ("plug keyboard", "ok"),
    ("key 30 0", "err"), ("release", "ok"),
]


def until(condition, seconds=10.0):
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.05)
    return condition()


def check_answers(session, wrong):
    """Every command answered as HOST_ANSWERS says; connections that send a
    line too long or go without reading their answers end, not the host."""
    for line, expected in HOST_ANSWERS:
        answer = session.device(line)
        if not (answer == expected or answer.startswith(expected + " ")):
            wrong.append(f"{line!r} answered {answer!r}, not {expected!r}")
    # A line longer than any command ends its connection, not the host.
    session.devices.sendall(b"x" * 6000)
    session.devices.close()
    session.devices = None
    if session.device("cursor").split()[0] != "ok":
        wrong.append("no answer after a line too long")
    # A driver that gives up on its answers and goes ends its connection,
    # not the host.
    session.devices.sendall(b"cursor\n" * 50)
    session.devices.close()
    session.devices = None
    time.sleep(0.5)
    if not session.alive() or session.device("cursor").split()[0] != "ok":
        wrong.append("no answer after a connection that went without reading its answers")


def check_device_effects(args, runner, wrong):
    """A bound chord floats the focused window, a move drag with the
    modifier carries it, a three-finger swipe shows the next workspace."""
    session = runner.s
    for _ in range(2):
        runner.run({"op": "spawn", "kind": "foot"})
    runner.run({"op": "settle", "ms": 20000})
    focused = lambda: session.request({"cmd": "focused-window"}, timeout=args.answer_timeout).get("ok") or {}
    until(lambda: focused().get("w", 0) > 0)
    before = focused()
    press_chord(runner, "Mod+t")
    if not until(lambda: focused().get("floating")):
        wrong.append("Mod+t did not float the focused window")
    start = focused()
    runner.run({"op": "drag-begin", "kind": "move", "from": {"at": "window", "window": {
        "pick": [w["id"] for w in runner.windows() if w.get("visible")].index(start["id"])}, "fx": 0.5, "fy": 0.5}})
    runner.run({"op": "drag-move", "to": {"at": "nowhere", "x": start["x"] + 300, "y": start["y"] + 200}, "moves": 6})
    runner.run({"op": "drag-end", "hold_ms": 0})
    where = lambda: (focused().get("x"), focused().get("y"))
    if not until(lambda: where() != (start["x"], start["y"])):
        wrong.append(f"the move drag left the window at {where()}")
    shown = lambda: [w["id"] for w in session.request({"cmd": "workspaces"})["ok"] if w["active"]]
    workspaces = shown()
    runner.run({"op": "gesture-begin", "kind": "swipe", "fingers": 3})
    runner.run({"op": "gesture-update", "kind": "swipe", "dx": 0, "dy": -60, "updates": 8, "scale": 1,
                "rotation": 0})
    runner.run({"op": "gesture-end", "kind": "swipe", "cancelled": False})
    if not until(lambda: shown() != workspaces):
        wrong.append(f"the swipe left workspace {workspaces} shown")
    runner.check()
    if before.get("id") is None:
        wrong.append("no window was focused")


def check_cards(args, runner, wrong):
    """The open overview on seven outputs: a point on each card comes at
    once, with the grid over all of them."""
    session = runner.s
    session.request({"cmd": "action", "action": "workspace-switch", "workspace": 1}, timeout=args.answer_timeout)
    for n in range(6):
        session.request({"cmd": "output-create", "args": [f"CHAOS-HOST-{n}", "1280x720@60"]},
                        timeout=args.answer_timeout)
    session.request({"cmd": "action", "action": "overview-open"}, timeout=args.answer_timeout)
    until(lambda: len(host_points(runner, "cards")) == 2)
    started = time.monotonic()
    cards = host_points(runner, "cards")
    took = time.monotonic() - started
    if len(cards) != 2 or took > 1.0:
        wrong.append(f"points cards on seven outputs answered {len(cards)} points of 2 in {took:.2f} s")


def check_process(session, wrong):
    """The host starts the compositor as brivelwc does: it says so in its log
    and ignores SIGPIPE, so that a peer that goes fails a write instead of
    ending it."""
    if "starting brivelwc version=" not in session.log_text():
        wrong.append("the host did not log the compositor's start")
    status = open(f"/proc/{session.proc.pid}/status").read()
    ignored = next((int(line.split()[1], 16) for line in status.splitlines() if line.startswith("SigIgn:")), 0)
    if not ignored & (1 << (signal.SIGPIPE - 1)):
        wrong.append("the host does not ignore SIGPIPE")


def check_host(args, runner):
    """The host answers every command as HOST_ANSWERS says and its devices
    reach the compositor (check_device_effects, check_cards), on the session
    of `runner`, which it closes. Returns the number of what went wrong."""
    session = runner.s
    wrong = []
    try:
        check_process(session, wrong)
        check_answers(session, wrong)
        check_device_effects(args, runner, wrong)
        check_cards(args, runner, wrong)
    except Failure as failure:
        wrong.append(str(failure))
    finally:
        log = session.log_text()
        session.close()
    for what in wrong:
        print(f"host: {what}")
    if wrong and sanitizer_report(log):
        print(sanitizer_report(log))
    print(f"host commands: its start, {len(HOST_ANSWERS)} answers, 3 device effects and the cards of seven outputs checked, "
          f"{len(wrong)} wrong")
    return len(wrong)
