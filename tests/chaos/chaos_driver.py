#!/usr/bin/env python3
"""A seeded driver of the compositor's own operations in random order.

It starts brivelwc on the headless backend with real clients (foot,
weston-simple-shm, xterm, an unmanaged X11 menu, a layer-shell panel, a client
with a modal dialog, a client that unmaps and maps again), then draws steps at
random: every action of the catalogue with valid and edge arguments through the
control socket's action request, keys of the built-in bindings on a virtual
keyboard (wtype), virtual outputs made and destroyed, output modes, scales,
positions, transforms and enablement changed with wlr-randr, reloads of
configurations from a small valid set (every layout mode, scratchpads, window
rules, effects on and off), clients started, killed, unmapped and mapped
again, Xwayland or only its window manager connection killed, the virtual
pointer moved and clicked (wlrctl), the session locked and unlocked (the
in-tree lock client), and clients that misbehave on purpose (the in-tree
hostile Wayland and X11 clients, each with a seed of its own) started to send
their garbage beside the steps that follow. With --host it runs the test host (chaos_host.cpp) in
place of brivelwc and draws operations on its in-process devices as well: the
chords of the configuration in use on its keyboard, move, resize, title-bar and
tab drags with its mouse, the overview opened and its cards dragged, touchpad
swipes, pinches and holds; drags and gestures span steps, other steps may come
between their begin and end. After every step it checks what must always hold
(`Runner.check`): the compositor is alive and answers windows, workspaces,
focused-window and outputs in time; no window is listed twice and every live
client's toplevel is listed; no workspace counts a window another one has;
the focused window is mapped and on a shown workspace, pinned or in a shown
scratchpad; the open descriptors stay bounded.

A failure prints the seed and the steps that led to it and writes them to a
file that --replay runs again; --shrink reduces such a list to the shortest
one that still fails the same way.

    chaos_driver.py --brivelwc build/debug/compositor/brivelwc --program remap_client=PATH ... --seed 7 --steps 200
    chaos_driver.py --brivelwc ... --host build/debug/tests/chaos/chaos_host ... --seed 7 --steps 200
    chaos_driver.py ... --duration 600            # a long run: steps per second and findings
    chaos_driver.py ... --replay failure.json [--shrink]
"""

import argparse
import glob
import json
import os
import random
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
CATALOGUE = os.path.join(SOURCE, "compositor", "src", "keybinds", "action_catalogue.cpp")
GRADIENT_SHADER = os.path.join(SOURCE, "examples", "shaders", "gradient-border.glsl")

# Actions that end the session are left out: the run would only stop.
EXCLUDED_ACTIONS = {"session-quit"}

# The configurations a reload draws from. Each is complete and valid
# (the driver checks them with "config validate" before it starts).
BASE_CONFIG = """[general]
show_cheatsheet = false
"""
CONFIGS = [
    '[layout]\nmode = "scrolling"\n',
    '[layout]\nmode = "dwindle"\n',
    '[layout]\nmode = "master"\n',
    '[layout]\nmode = "stacking"\n',
    # Scratchpads with a rule that sends some windows there.
    '[layout]\nmode = "scrolling"\n\n[[scratchpad]]\nname = "term"\n\n[[scratchpad]]\nname = "side"\n\n'
    '[[window_rule]]\nmatch.app_id = "^chaos-scratch"\ndefault_scratchpad = "term"\n',
    # Effects on: a border preset, blur and shadows.
    '[layout]\nmode = "dwindle"\n\n[effects]\nborder = "gradient_border"\nborder_unfocused = true\n\n'
    '[effects.preset.gradient_border]\nkind = "border"\nshader = "gradient-border.glsl"\npalette = true\n\n'
    '[appearance.blur]\nenabled = true\n\n[appearance.shadow]\nenabled = true\n',
    # Effects and animations off, window rules that float and pin.
    '[layout]\nmode = "master"\n\n[animation]\nenabled = false\n\n[appearance.blur]\nenabled = false\n\n'
    '[appearance.shadow]\nenabled = false\n\n[[window_rule]]\nmatch.app_id = "simple-shm"\n'
    'default_floating = true\n\n[[window_rule]]\nmatch.app_id = "^chaos-pin"\ndefault_pinned = true\n',
    # Named workspaces with layouts of their own.
    '[layout]\nmode = "stacking"\n\n[[workspace]]\nindex = 1\nlayout.mode = "scrolling"\n\n'
    '[[workspace]]\nindex = 2\nlayout.mode = "dwindle"\n\n[[workspace]]\nindex = 3\nlayout.mode = "master"\n',
    # Bindings of its own besides the built-in ones, a submap among them.
    '[layout]\nmode = "scrolling"\n\n[keybinds]\n"Mod+g" = "overview-toggle"\n"Mod+Shift+t" = "window-toggle-floating"\n'
    '"Mod+Ctrl+Left" = "workspace-switch previous"\n"Mod+Ctrl+Right" = "workspace-switch next"\n'
    '"Mod+Shift+w" = "window-move-to-workspace next"\n"Mod+s" = "submap chaos"\n'
    '"submap[chaos],l" = "window-cycle-primary-extent"\n"submap[chaos],Escape" = "submap reset"\n'
    '"Mod+MouseMiddle" = "window-toggle-floating"\n"Mod+WheelLeft" = "workspace-switch previous"\n\n'
    '[appearance.title_bar]\nmode = "on"\n',
    # Alt as the modifier of every binding and grab, floating windows with
    # title bars to drag them by.
    '[layout]\nmode = "stacking"\n\n[keybinds]\n"Mod+Return" = "window-toggle-maximize"\n\n'
    '[appearance.title_bar]\nmode = "forced"\n',
]
# Lines of [general] some configurations add.
GENERAL_EXTRA = {9: 'mod_key = "Alt"\n'}


def config_text(index):
    return BASE_CONFIG + GENERAL_EXTRA.get(index, "") + "\n" + CONFIGS[index]

# Keys of the built-in bindings (all with the Super modifier, some with Shift or
# Ctrl as well), pressed on the virtual keyboard. Escape (quit) is left out.
BOUND_KEYS = ["q", "F1", "Left", "Right", "Up", "Down", "h", "j", "k", "l", "comma", "period", "r", "f", "m", "t",
              "p", "w", "o", "1", "2", "3", "4", "9", "Tab", "space"]

X11_KINDS = {"xterm", "x11-popup"}
CLIENT_KINDS = ["foot", "shm", "xterm", "x11-popup", "layer", "dialog", "remap", "foot-scratch", "foot-pin"]
# Clients whose toplevel count the checks know: kind -> most toplevels at once.
TOPLEVELS = {"foot": 1, "shm": 1, "xterm": 1, "dialog": 2, "remap": 1, "foot-scratch": 1, "foot-pin": 1}
# Clients that end when their window is closed: a window they no longer have is
# found again or the process ends within the grace time.
STRICT = {"foot", "shm", "xterm", "foot-scratch", "foot-pin"}

FIELD_VALUES = {
    "fraction": [0.0, 0.1, 0.25, 0.5, 0.75, 1.0, 1.5, -0.5, 1e9],
    "delta": [-1.0, -0.25, -0.05, 0.0, 0.05, 0.25, 1.0, 50.0, -1e9],
    "index": [0, 1, 2, 3, -1, -2, 99, -99, 2147483647],
    "nits": [0, 1, 80, 203, 400, 10000, -5],
    "region": ["left", "right", "top", "bottom", "top_left", "top_right", "bottom_left", "bottom_right"],
    "display": ["normal", "tabbed"],
    "anchor": ["top_left", "top_right", "bottom_left", "bottom_right", "top", "bottom", "left", "right", "center"],
    "move": [0, 1, 10, 100, 500, -10, -500, 5000, -2147483648],
    "submap": ["chaos", "resize", "default"],
    "scratchpad": ["default", "term", "side", "missing"],
    "effect": ["gradient_border", "missing", "none"],
    "pool": ["missing", "borders"],
    "workspace": [1, 2, 3, 4, 9, 10, 100, "web", "1", "chaos"],
    "layouts": ["scrolling", "dwindle", "master", "stacking"],
}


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


class Failure(Exception):
    def __init__(self, check, detail):
        super().__init__(f"{check}: {detail}")
        self.check = check
        self.detail = detail


def read_catalogue():
    """The actions of the catalogue: (name, argument kind)."""
    text = open(CATALOGUE).read()
    rows = re.findall(r'\{"([a-z0-9-]+)", "[^"]*",\s*"[^"]*",\s*KeybindAction::\w+, ActionArgKind::(\w+)\}', text)
    return [(name, kind) for name, kind in rows if name not in EXCLUDED_ACTIONS]


# The compositor and its clients ------------------------------------------------------------


class Session:
    """One compositor with its clients, in a runtime directory and home of its own."""

    def __init__(self, args, log_name="compositor.log"):
        self.args = args
        self.root = tempfile.mkdtemp(prefix="brivel-chaos-")
        self.runtime = os.path.join(self.root, "runtime")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.runtime, mode=0o700)
        self.config_dir = os.path.join(self.home, ".config", "brivelwc")
        os.makedirs(self.config_dir)
        shutil.copy(GRADIENT_SHADER, self.config_dir)
        self.write_config(0)
        self.log_path = os.path.join(self.root, log_name)
        env = {k: v for k, v in os.environ.items() if k not in (
            "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "NOTIFY_SOCKET", "SYSTEMD_EXEC_PID",
            "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "BRIVEL_SOCKET")}
        env.update(XDG_RUNTIME_DIR=self.runtime, HOME=self.home, WLR_BACKENDS="headless",
                   WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER_FORCE_SOFTWARE="1")
        # A sanitizer report ends the process at once, with the report in the log.
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
        self.env = env
        self.log = open(self.log_path, "wb")
        self.devices_path = os.path.join(self.root, "devices.sock")
        program = [args.host, "--devices", self.devices_path] if args.host else [args.brivelwc]
        self.proc = subprocess.Popen(shlex.split(args.wrapper) + program, env=env, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT, cwd=self.root)
        self.devices = None
        self.config_index = 0
        # What the host's devices hold down: keys and the button of a drag.
        self.held_keys = []
        self.held_button = None
        self.held_kind = None
        self.clients = []
        self.virtual = []
        self.next_output = 1
        self.next_client = 1
        self.socket_path = None
        self.display = None
        self.locked = None
        self.wm_gone = False
        # The hostile clients started, with the files their counts go to.
        self.hostile = []
        self.wait_ready()
        self.fd_baseline = self.fd_count()

    def write_config(self, index):
        with open(os.path.join(self.config_dir, "config.toml"), "w") as f:
            f.write(config_text(index))

    def log_text(self):
        try:
            return open(self.log_path, "rb").read().decode("utf-8", "replace")
        except OSError:
            return ""

    def alive(self):
        return self.proc.poll() is None

    def wait_ready(self):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if not self.alive():
                raise Failure("start", "the compositor ended during start-up")
            sockets = glob.glob(os.path.join(self.runtime, "brivelwc-*.sock"))
            waylands = [p for p in glob.glob(os.path.join(self.runtime, "wayland-*")) if not p.endswith(".lock")]
            if sockets and waylands:
                self.socket_path = sockets[0]
                self.wayland = os.path.basename(waylands[0])
                try:
                    self.request({"cmd": "outputs"}, timeout=5)
                    break
                except Failure:
                    pass
            time.sleep(0.05)
        else:
            raise Failure("start", "no control socket after 60 s")
        found = re.search(r"Xwayland listening on DISPLAY=(:\d+)", self.log_text())
        self.display = found.group(1) if found else None

    def client_env(self):
        env = dict(self.env)
        env["WAYLAND_DISPLAY"] = self.wayland
        env["BRIVEL_SOCKET"] = self.socket_path
        if self.display:
            env["DISPLAY"] = self.display
        env.pop("ASAN_OPTIONS", None)
        return env

    def answer_timeout(self):
        """How long an answer may take. While a hostile X11 client runs, and
        a few seconds after it ended, the window manager of Xwayland, which
        asks the X server for each property and window it hears of and waits
        for the answers, works through a burst of its requests and of the
        windows it left: on the sanitized build of a busy machine that holds
        the compositor's loop up for more than a second now and then. A
        compositor that hangs still fails."""
        now = time.monotonic()
        busy = False
        for client in self.hostile:
            if client["kind"] != "hostile-x11":
                continue
            if client["proc"].poll() is not None and "ended" not in client:
                client["ended"] = now
            busy = busy or now - client.get("ended", now) < 5
        return self.args.answer_timeout * (4 if busy else 1)

    def request(self, message, timeout=1.0):
        """One request on the control socket and its reply, within `timeout` seconds."""
        started = time.monotonic()
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(timeout)
        try:
            s.connect(self.socket_path)
            s.sendall((json.dumps(message) + "\n").encode())
            data = b""
            while b"\n" not in data:
                left = timeout - (time.monotonic() - started)
                if left <= 0:
                    raise socket.timeout()
                s.settimeout(left)
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        except socket.timeout:
            raise Failure("answer", f"no answer to {message.get('cmd')} within {timeout} s")
        except OSError as error:
            self.ended_during(message.get("cmd"))
            raise Failure("answer", f"{message.get('cmd')}: {error}")
        finally:
            s.close()
        if b"\n" not in data:
            self.ended_during(message.get("cmd"))
            raise Failure("answer", f"{message.get('cmd')}: the connection ended without a reply")
        return json.loads(data.split(b"\n", 1)[0])

    def ended_during(self, what):
        """A crash shows first as the end of a connection: fails as the end of
        the compositor when it is that."""
        try:
            self.proc.wait(2)
        except subprocess.TimeoutExpired:
            return
        raise Failure("alive", f"the compositor ended with status {self.proc.returncode} at {what}")

    def device(self, line):
        """One command to the host's devices and its answer ("ok ..." or "err ...")."""
        if not self.args.host:
            return "err no host"
        try:
            if self.devices is None:
                self.devices = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.devices.settimeout(self.answer_timeout())
                self.devices.connect(self.devices_path)
                self.device_data = b""
            self.devices.settimeout(self.answer_timeout())
            self.devices.sendall((line + "\n").encode())
            while b"\n" not in self.device_data:
                chunk = self.devices.recv(4096)
                if not chunk:
                    raise OSError("the connection ended")
                self.device_data += chunk
        except (socket.timeout, OSError) as error:
            if self.devices:
                self.devices.close()
            self.devices = None
            self.ended_during(f"the device command {line!r}")
            if isinstance(error, socket.timeout):
                raise Failure("answer", f"no answer to the device command {line!r} within {self.answer_timeout()} s")
            raise Failure("answer", f"device command {line!r}: {error}")
        answer, self.device_data = self.device_data.split(b"\n", 1)
        return answer.decode()

    def fd_count(self):
        try:
            return len(os.listdir(f"/proc/{self.proc.pid}/fd"))
        except OSError:
            return 0

    def run_tool(self, argv, timeout=3):
        try:
            return subprocess.run(argv, env=self.client_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            return None
        except FileNotFoundError:
            return None

    def spawn(self, argv, kind, extra_env=None, out=None):
        env = self.client_env()
        if extra_env:
            env.update(extra_env)
        try:
            stdout = open(out, "wb") if out else subprocess.DEVNULL
            proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                                    stderr=subprocess.DEVNULL, start_new_session=True)
        except FileNotFoundError:
            return None
        finally:
            if out:
                stdout.close()
        client = {"kind": kind, "proc": proc, "seen": False, "mapped": True, "missing_since": None, "out": out}
        self.clients.append(client)
        return client

    def live_clients(self):
        self.clients = [c for c in self.clients if c["proc"].poll() is None]
        return self.clients

    def xwayland_pid(self):
        """The Xwayland server of this session (wlroots starts it detached: it
        is found by its display argument)."""
        if not self.display:
            return None
        for cmdline in glob.glob("/proc/[0-9]*/cmdline"):
            try:
                argv = open(cmdline, "rb").read().split(b"\0")
            except OSError:
                continue
            if argv and os.path.basename(argv[0]) == b"Xwayland" and self.display.encode() in argv[1:]:
                return int(os.path.basename(os.path.dirname(cmdline)))
        return None

    def hostile_counts(self):
        """The hostile clients started, by kind, and the requests they said they sent."""
        counts = {"wayland": 0, "x11": 0, "requests": 0}
        for client in self.hostile:
            counts[client["kind"].split("-", 1)[1]] += 1
            try:
                found = re.match(r"sent (\d+)", open(client["out"]).read())
            except OSError:
                found = None
            if found:
                counts["requests"] += int(found.group(1))
        return counts

    def close(self):
        for client in self.clients:
            if client["proc"].poll() is None:
                try:
                    os.killpg(client["proc"].pid, signal.SIGKILL)
                except OSError:
                    pass
                client["proc"].wait()
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.devices:
            self.devices.close()
        self.log.close()
        if not self.args.keep:
            shutil.rmtree(self.root, ignore_errors=True)


# Steps -------------------------------------------------------------------------------------
#
# A step is a JSON object. References to windows, outputs and clients are
# picks ({"pick": n}), taken modulo the list that exists when the step runs, so
# that a list of steps can be replayed and shortened.


def pick(items, choice):
    if not items:
        return None
    return items[choice % len(items)]


class Generator:
    """Draws steps. With `sweep`, every action of the catalogue comes once, in
    a shuffled order, with other operations drawn between them; the run ends
    after the last action."""

    def __init__(self, rng, catalogue, sweep=False, devices=False, hostile=3):
        self.rng = rng
        self.catalogue = catalogue
        self.devices = devices
        # The weight of a hostile client among the operations.
        self.hostile = hostile
        # The rest of a drag, a swipe or an overview visit: drawn one by one,
        # with other steps between them now and then.
        self.queue = []
        self.sweep = None
        if sweep:
            self.sweep = list(catalogue)
            rng.shuffle(self.sweep)

    def exhausted(self):
        return self.sweep is not None and not self.sweep

    def ref(self):
        return {"pick": self.rng.randrange(1 << 16)}

    def maybe(self, probability=0.5):
        return self.rng.random() < probability

    def action_fields(self, kind):
        r = self.rng
        value = lambda name: r.choice(FIELD_VALUES[name])
        fields = {}
        if kind == "Command":
            fields["command"] = r.choice(["true", "weston-simple-shm", "foot -a chaos-spawned true"])
        elif kind == "SubmapName":
            fields["submap"] = value("submap")
        elif kind == "Fraction":
            fields["fraction"] = value("fraction")
        elif kind == "FractionDelta":
            fields["delta"] = value("delta")
        elif kind in ("WorkspaceSelector", "WorkspaceToOutput"):
            if kind == "WorkspaceToOutput":
                fields["destination"] = ({"output": self.ref()} if self.maybe(0.6) else
                                         r.choice(["left", "right", "up", "down", "next", "previous", "NOWHERE-9"]))
                if self.maybe():
                    fields["workspace"] = value("workspace")
            else:
                fields["workspace"] = value("workspace")
            if self.maybe(0.3):
                fields["output"] = {"output": self.ref()}
        elif kind == "OutputName":
            fields["output"] = {"output": self.ref()} if self.maybe(0.9) else "NOWHERE-9"
        elif kind == "OptionalOutputName":
            if self.maybe():
                fields["output"] = {"output": self.ref()}
        elif kind == "OptionalScratchpad":
            if self.maybe():
                fields["scratchpad"] = value("scratchpad")
        elif kind in ("WindowId", "OptionalWindowId"):
            if kind == "WindowId" or self.maybe():
                fields["window"] = {"window": self.ref()} if self.maybe(0.9) else "0"
        elif kind == "LayoutModeChoice":
            if self.maybe(0.7):
                fields["layout"] = value("layouts")
            else:
                fields["layout"] = "toggle"
                fields["cycle"] = r.sample(FIELD_VALUES["layouts"], r.randint(2, 4))
        elif kind == "RegionName":
            fields["region"] = value("region")
        elif kind == "ColumnDisplayName":
            fields["display"] = value("display")
        elif kind == "TabIndex":
            fields["index"] = value("index")
        elif kind in ("EffectWindowSet", "EffectScreenSet", "EffectCursorSet"):
            fields["effect"] = value("effect")
        elif kind in ("EffectWindowCycle", "EffectScreenCycle", "EffectCursorCycle"):
            if self.maybe():
                fields["pool"] = value("pool")
        elif kind == "SdrWhite":
            fields["nits"] = value("nits")
        elif kind == "WindowMoveTo":
            fields.update(anchor=value("anchor"), x=value("move"), y=value("move"))
        elif kind == "WindowMoveBy":
            fields.update(dx=value("move"), dy=value("move"))
        if kind in ("EffectWindowSet", "EffectWindowCycle", "WindowMoveTo", "WindowMoveBy") and self.maybe(0.4):
            fields["window"] = {"window": self.ref()}
        if kind in ("EffectScreenSet", "EffectScreenCycle", "SdrWhite") and self.maybe(0.4):
            fields["output"] = {"output": self.ref()}
        return fields

    # Points of the layout, resolved when the step runs (Runner.point).
    def point(self, kinds=("window", "title", "tab", "output", "output", "nowhere")):
        r = self.rng
        fraction = lambda lo, hi: round(r.uniform(lo, hi), 2)
        kind = r.choice(kinds)
        if kind == "window":
            return {"at": "window", "window": self.ref(), "fx": fraction(0.05, 0.95), "fy": fraction(0.05, 0.95)}
        if kind == "title":
            # The title bar or tab bar above the window's content.
            return {"at": "title", "window": self.ref(), "tabbed": self.maybe(0.4), "fx": fraction(0.05, 0.8),
                    "dy": r.choice([-4, -10, -16, -24, 4])}
        if kind == "output":
            return {"at": "output", "output": self.ref(), "fx": fraction(0.0, 1.0), "fy": fraction(0.0, 1.0)}
        if kind in ("tab", "card"):
            # A tab of a shown tab bar, a card of the open overview.
            return {"at": kind, "pick": r.randrange(1 << 16), "dx": r.choice([0, 6, 20]), "dy": r.choice([0, 4, 10])}
        return {"at": "nowhere", "x": r.choice([-5000, 0, 5000]), "y": r.choice([-5000, 0, 5000])}

    def drag_steps(self, kind, start):
        r = self.rng
        steps = [{"op": "drag-begin", "kind": kind, "from": start}]
        to = ("card", "card", "output", "nowhere") if kind == "card" else ("window", "title", "tab", "output", "nowhere")
        for _ in range(r.randint(0 if kind == "card" else 1, 4)):
            steps.append({"op": "drag-move", "to": self.point(to), "moves": r.choice([1, 3, 6, 12])})
        steps.append({"op": "drag-end", "hold_ms": r.choice([0, 0, 50, 300])})
        return steps

    def gesture_steps(self):
        r = self.rng
        kind = r.choices(["swipe", "pinch", "hold"], [8, 1, 1])[0]
        fingers = {"swipe": r.choice([3, 3, 4, 4, 2, 5]), "pinch": r.choice([2, 3, 4]), "hold": r.choice([1, 3, 4])}[kind]
        steps = [{"op": "gesture-begin", "kind": kind, "fingers": fingers}]
        if kind != "hold":
            for _ in range(r.randint(1, 3)):
                size = r.choice([2, 8, 20, 60])
                dx, dy = r.choice([(size, 0), (-size, 0), (0, size), (0, -size), (size, size / 2), (-size / 3, size)])
                steps.append({"op": "gesture-update", "kind": kind, "dx": dx, "dy": dy, "updates": r.randint(1, 8),
                              "scale": r.choice([0.5, 0.9, 1.0, 1.2, 2.0]), "rotation": r.choice([0, 5, -30])})
        steps.append({"op": "gesture-end", "kind": kind, "cancelled": self.maybe(0.25)})
        return steps

    def compound(self, op):
        """The steps of a drag, a swipe or an overview visit."""
        r = self.rng
        if op == "drag":
            kind = r.choice(["move", "move", "resize", "title", "title", "plain"])
            start = self.point({"move": ("window", "window", "tab"), "resize": ("window",), "title": ("title", "title", "tab"),
                                "plain": ("window", "title", "tab", "output")}[kind])
            if kind == "title" and self.maybe(0.15):
                # The middle button on a tab closes its window.
                start["middle"] = True
            if kind == "resize" and self.maybe(0.7):
                # Near an edge or a corner, where a tile's resize takes hold.
                start.update(fx=r.choice([0.02, 0.5, 0.98]), fy=r.choice([0.02, 0.98]))
                if self.maybe():
                    start["fx"], start["fy"] = start["fy"], start["fx"]
            return self.drag_steps(kind, start)
        if op == "hold":
            # A chord held down over other steps: it repeats, and what it
            # works on may change or go meanwhile.
            return [{"op": "chord-down", "bind": self.ref()}, {"op": "wait", "ms": r.choice([100, 700])},
                    {"op": "chord-up"}]
        if op == "overview":
            # Cards dragged to another workspace or output, or let go over nothing.
            steps = [{"op": "action", "action": r.choice(["overview-open", "overview-toggle"]), "fields": {}},
                     {"op": "wait", "ms": r.choice([50, 300, 600])}]
            for _ in range(r.randint(1, 2)):
                steps += self.drag_steps("card", self.point(("card", "card", "card", "output")))
            if self.maybe(0.8):
                steps.append({"op": "action", "action": "overview-close", "fields": {}})
            return steps
        return self.gesture_steps()

    def step(self):
        r = self.rng
        if self.queue and not self.maybe(0.35):
            return self.queue.pop(0)
        if self.queue and self.maybe(0.6):
            # Between the press and the release, or a swipe's begin and end:
            # what takes away what the drag or gesture works on.
            op = r.choice(["output-destroy", "output-destroy", "kill", "remap", "reload", "randr", "lock", "action",
                           "kill-xwayland", "combo", "replug", "replug", "hostile"])
            if op == "action":
                name = r.choice(["window-close", "workspace-switch", "window-toggle-floating", "overview-toggle",
                                 "window-toggle-fullscreen", "column-toggle-tabbed", "window-move-to-workspace",
                                 "window-move-to-output-next", "column-move-to-output-right", "config-reload"])
                kind = dict(self.catalogue).get(name)
                if kind is not None:
                    return {"op": "action", "action": name, "fields": self.action_fields(kind)}
                op = "kill"
            return self.simple(op)
        ops = [("action", 50), ("spawn", 7), ("kill", 3), ("remap", 3), ("dialog", 2), ("output-create", 4),
               ("output-destroy", 4), ("randr", 6), ("reload", 4), ("pointer", 4), ("lock", 1), ("wait", 3),
               ("kill-xwayland", 1), ("kill-xwm", 1), ("keys", 6), ("hostile", self.hostile)]
        if self.devices:
            ops += [("combo", 8), ("drag", 8), ("overview", 3), ("gesture", 6), ("replug", 1), ("hold", 2)]
        op = r.choices([o for o, _ in ops], [w for _, w in ops])[0]
        if op in ("drag", "overview", "gesture", "hold"):
            if self.queue:
                # Between the steps of one a second one does not begin.
                op = "combo"
            else:
                self.queue = self.compound(op)
                return self.queue.pop(0)
        return self.simple(op)

    def simple(self, op):
        r = self.rng
        if op == "combo":
            # Now and then held past the repeat delay, so that it repeats.
            return {"op": op, "bind": self.ref(), "hold_ms": r.choice([0, 0, 0, 0, 100, 800])}
        if op == "replug":
            return {"op": op, "device": r.choice(["keyboard", "mouse", "touchpad"]), "ms": r.choice([0, 50, 300])}
        if self.sweep and (op == "action" or r.random() < 0.6):
            name, kind = self.sweep.pop()
            return {"op": "action", "action": name, "fields": self.action_fields(kind)}
        if op == "action":
            name, kind = r.choice(self.catalogue)
            return {"op": "action", "action": name, "fields": self.action_fields(kind)}
        if op == "spawn":
            return {"op": "spawn", "kind": r.choice(CLIENT_KINDS)}
        if op in ("kill", "remap", "dialog"):
            step = {"op": op, "client": self.ref()}
            if op == "dialog":
                step["signal"] = r.choice(["USR1", "USR2"])
            return step
        if op == "output-create":
            return {"op": op, "mode": r.choice([None, "800x600", "1280x720@60", "640x480@30", "1920x1080"])}
        if op == "output-destroy":
            return {"op": op, "output": self.ref() if self.maybe(0.9) else "NOWHERE-9"}
        if op == "randr":
            change = r.choice([["--scale", r.choice(["1", "1.5", "2", "0.75"])], ["--off"], ["--on"],
                               ["--transform", r.choice(["normal", "90", "180", "flipped-270"])],
                               ["--mode", r.choice(["800x600", "1280x720", "1920x1080"])],
                               ["--pos", f"{r.choice([0, 640, 1280, -800])},{r.choice([0, 480, -600])}"]])
            return {"op": op, "output": self.ref(), "change": change}
        if op == "reload":
            return {"op": op, "config": r.randrange(len(CONFIGS))}
        if op == "pointer":
            if self.maybe(0.6):
                return {"op": op, "move": [r.randint(-800, 800), r.randint(-600, 600)]}
            return {"op": op, "click": r.choice(["left", "right", "middle"])}
        if op == "lock":
            return {"op": op, "unlock_ms": r.choice([100, 400, 1000])}
        if op == "keys":
            return {"op": op, "key": r.choice(BOUND_KEYS), "with": r.choice([[], [], ["shift"], ["ctrl"]])}
        if op == "wait":
            return {"op": op, "ms": r.choice([20, 100, 300])}
        if op == "hostile":
            # A seed of its own: a replay sends the same requests again.
            return {"op": op, "kind": r.choice(["wayland", "wayland", "x11"]), "seed": r.randrange(1 << 31),
                    "requests": r.choice([50, 200, 400])}
        return {"op": op}


class Runner:
    """Runs steps on a session and checks it after each."""

    def __init__(self, session, args):
        self.s = session
        self.args = args
        self.unshown_focus = None
        self.unlisted_focus = None
        self.drags = {}

    # Resolving picks against what exists now.
    def windows(self):
        reply = self.s.request({"cmd": "windows"}, timeout=self.s.answer_timeout())
        return reply.get("ok") or []

    def outputs(self):
        reply = self.s.request({"cmd": "outputs"}, timeout=self.s.answer_timeout())
        value = reply.get("ok") or []
        if isinstance(value, dict):
            value = value.get("outputs", [])
        return [o.get("name") for o in value if isinstance(o, dict) and o.get("name")]

    def resolve(self, value):
        if isinstance(value, dict) and "window" in value:
            window = pick(self.windows(), value["window"]["pick"])
            return window["id"] if window else "0"
        if isinstance(value, dict) and "output" in value:
            return pick(self.outputs(), value["output"]["pick"]) or "NOWHERE-9"
        return value

    def output_entries(self):
        reply = self.s.request({"cmd": "outputs"}, timeout=self.s.answer_timeout())
        value = reply.get("ok") or []
        if isinstance(value, dict):
            value = value.get("outputs", [])
        return [o for o in value if isinstance(o, dict) and o.get("enabled") and o.get("logical_size", {}).get("width")]

    def point(self, spec):
        """A layout point of a step: in a window, on its title or tab bar, on
        an output or far outside; a window that is not there gives an output."""
        kind = spec.get("at")
        if kind in ("window", "title"):
            # Shown windows first; a title bar is a floating window's, a
            # tab bar a tabbed one's.
            windows = self.windows()
            windows = [w for w in windows if w.get("visible")] or windows
            if kind == "title":
                wanted = "tabbed" if spec.get("tabbed") else "floating"
                windows = [w for w in windows if w.get(wanted)] or windows
                # And one whose bar is on an output.
                boxes = [(o["position"]["x"], o["position"]["y"], o["logical_size"]["width"],
                          o["logical_size"]["height"]) for o in self.output_entries()]
                inside = lambda x, y: any(bx <= x < bx + bw and by <= y < by + bh for bx, by, bw, bh in boxes)
                windows = [w for w in windows if inside(w["x"] + w["w"] * spec["fx"], w["y"] + spec["dy"])] or windows
            w = pick(windows, spec["window"]["pick"])
            if w:
                y = w["y"] + (w["h"] * spec["fy"] if kind == "window" else spec["dy"])
                return w["x"] + w["w"] * spec["fx"], y
            spec = {"output": spec["window"], "fx": 0.5, "fy": 0.5}
            kind = "output"
        if kind == "output":
            o = pick(self.output_entries(), spec["output"]["pick"])
            if not o:
                return None
            size = o["logical_size"]
            return o["position"]["x"] + size["width"] * spec["fx"], o["position"]["y"] + size["height"] * spec["fy"]
        if kind in ("tab", "card"):
            found = pick(self.host_points(kind + "s"), spec["pick"])
            if found:
                return found[0] + spec["dx"], found[1] + spec["dy"]
            return self.point({"at": "output", "output": {"pick": spec["pick"]}, "fx": 0.5, "fy": 0.5})
        return spec["x"], spec["y"]

    def host_points(self, what):
        answer = self.s.device(f"points {what}").split()
        if not answer or answer[0] != "ok":
            return []
        numbers = [float(v) for v in answer[1:]]
        return list(zip(numbers[0::2], numbers[1::2]))

    def cursor(self):
        answer = self.s.device("cursor").split()
        if len(answer) != 3 or answer[0] != "ok":
            return None
        return float(answer[1]), float(answer[2])

    def press(self, code):
        if code in self.s.held_keys:
            return False
        return self.s.device(f"key {code} 1") == "ok"

    def release_drag(self):
        s = self.s
        if s.held_button is not None:
            s.device(f"button {s.held_button} 0")
            s.held_button = None
        for code in reversed(s.held_keys):
            s.device(f"key {code} 0")
        s.held_keys = []

    def press_chord(self, chord, hold_ms=0, keep=False):
        """A binding's chord on the in-process keyboard (and mouse, for the
        buttons and the wheel): its modifiers held around the key; with
        `keep` the keys stay down (released with the drag's)."""
        s = self.s
        parts = chord.rpartition(",")[2].split("+")
        key, names = parts[-1], parts[:-1]
        codes = [config_mod_code(s.config_index) if n == "Mod" else MODIFIER_CODES.get(n.lower()) for n in names]
        pressed = [code for code in codes if code and self.press(code)]
        if key in BUTTON_CODES:
            if s.held_button != BUTTON_CODES[key] and s.device(f"button {BUTTON_CODES[key]} 1") == "ok":
                s.device(f"button {BUTTON_CODES[key]} 0")
        elif key in WHEEL_TURNS:
            s.device("axis {} {}".format(*WHEEL_TURNS[key]))
        elif key in KEY_CODES and self.press(KEY_CODES[key]):
            pressed.append(KEY_CODES[key])
        time.sleep(hold_ms / 1000.0)
        if keep:
            s.held_keys += pressed
            return
        for code in reversed(pressed):
            s.device(f"key {code} 0")

    def client_argv(self, kind, number):
        program = self.args.programs.get
        table = {
            "foot": ["foot", "-a", f"chaos-foot-{number}", "sh", "-c", "sleep 100000"],
            "foot-scratch": ["foot", "-a", f"chaos-scratch-{number}", "sh", "-c", "sleep 100000"],
            "foot-pin": ["foot", "-a", f"chaos-pin-{number}", "sh", "-c", "sleep 100000"],
            "shm": ["weston-simple-shm"],
            "xterm": ["xterm", "-class", f"chaos-xterm-{number}", "-e", "sleep 100000"],
            "x11-popup": [program("x11_client", "x11_client"), "popup", "40", "40", "120", "90"],
            "layer": [program("layer_client", "layer_client"), f"chaos-panel-{number}", "top", "top", "30", "0", "30",
                      "336699", "none"],
            "dialog": [program("dialog_client", "dialog_client"), f"chaos-dialog-{number}", "modal"],
            "remap": [program("remap_client", "remap_client"), f"chaos-remap-{number}"],
        }
        return table[kind]

    def run(self, step):
        s = self.s
        op = step["op"]
        if op == "action":
            message = {"cmd": "action", "action": step["action"]}
            for name, value in step["fields"].items():
                message[name] = self.resolve(value)
            s.request(message, timeout=s.answer_timeout())
        elif op == "spawn":
            kind = step["kind"]
            if kind in ("xterm", "x11-popup") and not s.display:
                return
            client = s.spawn(self.client_argv(kind, s.next_client), kind)
            s.next_client += 1
            if client and kind in X11_KINDS and s.wm_gone:
                client["orphan"] = True
        elif op in ("kill", "remap", "dialog"):
            kinds = {"kill": None, "remap": {"remap"}, "dialog": {"dialog"}}[op]
            clients = [c for c in s.live_clients() if kinds is None or c["kind"] in kinds]
            client = pick(clients, step["client"]["pick"])
            if not client:
                return
            if op == "kill":
                try:
                    os.killpg(client["proc"].pid, signal.SIGKILL)
                except OSError:
                    pass
                client["proc"].wait()
            elif op == "remap":
                client["mapped"] = not client["mapped"]
                client["seen"] = False
                client["proc"].send_signal(signal.SIGUSR1)
            else:
                client["proc"].send_signal(getattr(signal, "SIG" + step["signal"]))
        elif op == "output-create":
            name = f"CHAOS-{s.next_output}"
            s.next_output += 1
            args = [name] + ([step["mode"]] if step["mode"] else [])
            reply = s.request({"cmd": "output-create", "args": args}, timeout=s.answer_timeout())
            if "ok" in reply:
                s.virtual.append(reply["ok"] or name)
        elif op == "output-destroy":
            target = step["output"]
            name = pick(s.virtual, target["pick"]) if isinstance(target, dict) else target
            if not name:
                return
            s.request({"cmd": "output-destroy", "args": [name]}, timeout=s.answer_timeout())
            if name in s.virtual:
                s.virtual.remove(name)
        elif op == "randr":
            name = self.resolve({"output": step["output"]})
            s.run_tool(["timeout", "3", "wlr-randr", "--output", name] + step["change"], timeout=5)
        elif op == "reload":
            s.write_config(step["config"])
            s.config_index = step["config"]
            s.request({"cmd": "action", "action": "config-reload"}, timeout=s.answer_timeout())
        elif op == "pointer":
            if "move" in step:
                s.run_tool(["wlrctl", "pointer", "move", str(step["move"][0]), str(step["move"][1])])
            else:
                s.run_tool(["wlrctl", "pointer", "click", step["click"]])
        elif op == "lock":
            if s.locked and s.locked.poll() is None:
                return
            locker = s.spawn([self.args.programs.get("lock_client", "lock_client"), "203040", str(step["unlock_ms"])],
                             "lock")
            s.locked = locker["proc"] if locker else None
        elif op == "keys":
            argv = ["wtype", "-M", "logo"]
            for modifier in step["with"]:
                argv += ["-M", modifier]
            argv += ["-k", step["key"]]
            for modifier in reversed(step["with"]):
                argv += ["-m", modifier]
            s.run_tool(argv + ["-m", "logo"])
        elif op in ("combo", "chord-down"):
            self.press_chord(pick(config_chords(s.config_index), step["bind"]["pick"]), step.get("hold_ms", 0),
                             keep=op == "chord-down")
        elif op == "chord-up":
            self.release_drag()
        elif op == "drag-begin":
            target = self.point(step["from"])
            if target is None or not self.args.host:
                return
            # A drag still held (its end shortened away) lets go first.
            self.release_drag()
            s.device("warp {:.1f} {:.1f}".format(*target))
            if step["kind"] in ("move", "resize"):
                code = config_mod_code(s.config_index)
                if self.press(code):
                    s.held_keys.append(code)
            button = BTN_RIGHT if step["kind"] == "resize" else BTN_LEFT
            if step["from"].get("middle"):
                button = BTN_MIDDLE
            if s.device(f"button {button} 1") == "ok":
                s.held_button = button
                s.held_kind = step["kind"]
        elif op == "drag-move":
            target = self.point(step["to"]) if self.args.host else None
            at = self.cursor() if target else None
            if not at:
                return
            # In a few motions a frame or so apart, as a hand moves.
            moves = step["moves"]
            dx, dy = (target[0] - at[0]) / moves, (target[1] - at[1]) / moves
            for _ in range(moves):
                s.device(f"move {dx:.2f} {dy:.2f}")
                time.sleep(0.008)
        elif op == "drag-end":
            time.sleep(step["hold_ms"] / 1000.0)
            if s.held_button is not None:
                # What the drag became, for --verbose's account of the run.
                grab = s.device("grab").split()[-1]
                key = f"{s.held_kind} drag: {grab}"
                self.drags[key] = self.drags.get(key, 0) + 1
            self.release_drag()
        elif op == "replug":
            # The device goes with what it holds, and comes back.
            if s.device(f"unplug {step['device']}") == "ok":
                if step["device"] == "keyboard":
                    s.held_keys = []
                elif step["device"] == "mouse":
                    s.held_button = None
                time.sleep(step["ms"] / 1000.0)
                s.device(f"plug {step['device']}")
        elif op == "gesture-begin":
            s.device(f"{step['kind']}-begin {step['fingers']}")
        elif op == "gesture-update":
            for _ in range(step["updates"]):
                if step["kind"] == "pinch":
                    s.device(f"pinch-update {step['dx']} {step['dy']} {step['scale']} {step['rotation']}")
                else:
                    s.device(f"swipe-update {step['dx']} {step['dy']}")
                time.sleep(0.008)
        elif op == "gesture-end":
            s.device(f"{step['kind']}-end {1 if step['cancelled'] else 0}")
        elif op == "hostile":
            # It sends its requests beside the steps that follow and ends by
            # itself; what it sent is counted when the run ends.
            program = self.args.programs.get("hostile_client" if step["kind"] == "wayland" else "hostile_x11_client")
            if not program or (step["kind"] == "x11" and not s.display):
                return
            out = os.path.join(s.root, f"hostile-{s.next_client}.out")
            s.next_client += 1
            client = s.spawn([program, "--seed", str(step["seed"]), "--requests", str(step["requests"])],
                             "hostile-" + step["kind"], out=out)
            if client:
                s.hostile.append(client)
        elif op == "wait":
            time.sleep(step["ms"] / 1000.0)
        elif op == "settle":
            # Until every client that has a toplevel to show lists it (at most the given time).
            deadline = time.monotonic() + step.get("ms", 5000) / 1000.0
            while time.monotonic() < deadline:
                pids = {w["pid"] for w in self.windows()}
                waiting = [c for c in s.live_clients() if c["kind"] in TOPLEVELS and c["mapped"]
                           and not c.get("orphan") and c["proc"].pid not in pids]
                if not waiting:
                    break
                time.sleep(0.05)
        elif op == "kill-xwm":
            # The X server drops the window manager's connection (the client
            # of the window it announces on the root), Xwayland itself lives on.
            if not s.display:
                return
            env = s.client_env()
            try:
                text = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                                      text=True, timeout=3).stdout
            except (OSError, subprocess.TimeoutExpired):
                return
            found = re.search(r"window id # (0x[0-9a-f]+)", text)
            if found:
                s.run_tool(["xkill", "-id", found.group(1)])
                # Without a window manager the X11 windows are no windows of the
                # compositor any more, until Xwayland starts again.
                s.wm_gone = True
                for client in s.clients:
                    if client["kind"] in X11_KINDS:
                        client["orphan"] = True
        elif op == "kill-xwayland":
            # Only a server that has finished starting is killed. wlroots sets
            # its window manager up with blocking requests once the server
            # says it is ready, and does not check their replies: a server
            # that dies in between takes the compositor down in the library
            # (a null reply of the XFIXES version query), or stalls it while
            # a child of the server still holds the connection.
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                log = s.log_text()
                if log.count("Xwayland ready on DISPLAY") >= log.count("Starting Xwayland"):
                    break
                time.sleep(0.05)
            pid = s.xwayland_pid()
            if pid:
                if self.args.verbose:
                    print(f"killing Xwayland {pid}", flush=True)
                os.kill(pid, signal.SIGKILL)
                # The next X11 client starts a new server with a window manager.
                s.wm_gone = False
                # The X11 clients go with their server.
                time.sleep(0.05)

    # The checks after every step. The three queries are three requests: a
    # window that maps or goes between them is no fault, so a state that looks
    # wrong is looked at again; only one that stays wrong fails.
    def check(self):
        for attempt in range(3):
            try:
                return self.check_once()
            except Failure as failure:
                if failure.check not in ("focus", "one-workspace", "listed-once") or attempt == 2:
                    raise
                time.sleep(0.1)

    def check_once(self):
        s = self.s
        if not s.alive():
            raise Failure("alive", f"the compositor ended with status {s.proc.returncode}")
        timeout = s.answer_timeout()
        windows = s.request({"cmd": "windows"}, timeout=timeout)
        workspaces = s.request({"cmd": "workspaces"}, timeout=timeout)
        focused = s.request({"cmd": "focused-window"}, timeout=timeout)
        if "ok" not in windows or "ok" not in workspaces:
            raise Failure("answer", f"windows or workspaces refused: {windows} {workspaces}")
        windows = windows["ok"]
        workspaces = workspaces["ok"]

        ids = [w["id"] for w in windows]
        if len(ids) != len(set(ids)):
            raise Failure("listed-once", f"a window is listed twice: {sorted(ids)}")

        # A window on two workspaces is counted by both. A dialog held by its
        # parent names the parent's workspace, which may not count it. A key
        # held down past the repeat delay runs its binding at every repeat
        # (pinning and unpinning the focused window, moving it on), faster
        # than the two answers come: they are compared once it is let go.
        repeating = any(code not in MODIFIER_CODES.values() for code in s.held_keys)
        for ws in [] if repeating else workspaces:
            named = [w for w in windows if w["workspace"] == ws["id"] and not w["pinned"]]
            own = [w for w in named if not w["parent"]]
            if not len(own) <= ws["window_count"] <= len(named):
                raise Failure("one-workspace", f"workspace {ws['id']} counts {ws['window_count']} windows, "
                              f"{len(named)} name it ({len(own)} without a parent)")
        counted = sum(ws["window_count"] for ws in workspaces)
        unpinned = len([w for w in windows if not w["pinned"]])
        if counted > unpinned and not repeating:
            raise Failure("one-workspace", f"the workspaces count {counted} windows, {unpinned} are listed")
        outputs = s.request({"cmd": "outputs"}, timeout=timeout).get("ok") or []
        if isinstance(outputs, dict):
            outputs = outputs.get("outputs", [])
        # The shown workspaces: the active one of each output that is on. An
        # output powered off (dpms-off) stays enabled; while every output
        # sleeps, a window that opens waits for one to wake before it gets a
        # workspace.
        lit = {o["name"] for o in outputs if isinstance(o, dict) and o.get("enabled") and o.get("powered", True)}
        active = {ws["id"] for ws in workspaces if ws["active"] and ws["output"] in lit}

        # With every output off no workspace is shown; the focus may stay
        # where it was until an output comes back.
        if "ok" in focused and active:
            f = focused["ok"]
            if f["id"] not in ids:
                # An X11 window may take the focus when Xwayland maps it, a
                # moment before its surface arrives and it is listed; one
                # that stays unlisted fails.
                if not self.unlisted_focus or self.unlisted_focus[0] != f["id"]:
                    self.unlisted_focus = (f["id"], time.monotonic())
                if time.monotonic() - self.unlisted_focus[1] > self.args.grace:
                    raise Failure("focus", f"the focused window {f['id']} ({f['app_id']}) is not mapped "
                                  f"for {self.args.grace} s")
                listed = None
            else:
                self.unlisted_focus = None
                listed = next(w for w in windows if w["id"] == f["id"])
            if listed is None:
                pass
            elif listed["pinned"] or listed["workspace"] in active or (listed["scratchpad"] and listed["visible"]):
                self.unshown_focus = None
            else:
                # A window that is mapping or moving may hold the focus a moment
                # before its place is shown; one that keeps it fails.
                if not self.unshown_focus or self.unshown_focus[0] != f["id"]:
                    self.unshown_focus = (f["id"], time.monotonic())
                if time.monotonic() - self.unshown_focus[1] > self.args.grace:
                    raise Failure("focus", f"the focused window {f['id']} ({f['app_id']}) is on workspace "
                                  f"{listed['workspace']!r} (scratchpad {listed['scratchpad']!r}, visible "
                                  f"{listed['visible']}), which is not shown, for {self.args.grace} s: "
                                  + json.dumps({k: listed.get(k) for k in ("output", "floating", "column", "minimized",
                                                                           "fullscreen", "parent", "xwayland")}))
        else:
            self.unshown_focus = None
            self.unlisted_focus = None

        now = time.monotonic()
        by_pid = {}
        for w in windows:
            by_pid.setdefault(w["pid"], []).append(w)
        for client in s.live_clients():
            kind = client["kind"]
            if kind not in TOPLEVELS:
                continue
            count = len(by_pid.get(client["proc"].pid, []))
            if count > TOPLEVELS[kind]:
                raise Failure("listed-once", f"{kind} client {client['proc'].pid} has {count} toplevels listed")
            if count:
                client["seen"] = True
                client["missing_since"] = None
            elif client["seen"] and client["mapped"] and kind in STRICT and not client.get("orphan"):
                # Closed by an action: the client ends soon after.
                client["missing_since"] = client["missing_since"] or now
                if now - client["missing_since"] > self.args.grace:
                    raise Failure("listed", f"the window of live {kind} client {client['proc'].pid} is not listed "
                                  f"for {self.args.grace} s")

        # Each client and each output holds descriptors of its own; what grows
        # beyond that leaks. A client: its socket and shared-memory pools. An
        # output: the buffers of its swapchain and, once blur, the overview or
        # a screen effect has drawn on it, the offscreen buffers the renderer
        # keeps for it until it goes (on the headless backend every buffer is
        # a memfd: 3 at start, 15 after one overview, up to 29 seen with screen
        # effects and a capture besides). Outputs made and destroyed in turn
        # leave nothing behind, so a leak still outgrows this.
        # A hostile client may hand over more while it runs: the listening
        # sockets of sandboxes, pools, pipes of transfers.
        fds = s.fd_count()
        clients = len(s.live_clients())
        hostile = len([c for c in s.live_clients() if c["kind"].startswith("hostile")])
        bound = s.fd_baseline + self.args.fd_slack + 16 * clients + 48 * hostile + 32 * len(outputs)
        if fds > bound:
            raise Failure("descriptors", f"{fds} open descriptors with {clients} clients and {len(outputs)} "
                          f"outputs, {s.fd_baseline} after start-up")


def sanitizer_report(text):
    """The line naming what the sanitizers or an assertion found, the one with
    the place first."""
    for pattern in (r"SUMMARY: [^\n]*", r"Assertion [^\n]*", r"runtime error: [^\n]*",
                    r"ERROR: AddressSanitizer: [^\n]*"):
        found = re.search(pattern, text)
        if found:
            return found.group(0)
    return None


def signature(failure, log):
    """What a shortened list must still show to count as the same failure:
    the check and the report of the sanitizers or the assertion."""
    report = sanitizer_report(log)
    if report:
        return failure.check + ":" + re.sub(r"0x[0-9a-f]+", "", report).split(" on address")[0]
    return failure.check


def execute(args, steps, generator=None, deadline=None, quiet=False):
    """Runs `steps` (or, with a generator, new ones until the step count or the
    deadline) on a fresh session. Returns (done steps, failure or None, log, seconds)."""
    session = Session(args)
    runner = Runner(session, args)
    done = []
    failure = None
    started = time.monotonic()
    try:
        for client in args.initial_clients:
            runner.run({"op": "spawn", "kind": client})
        index = 0
        while True:
            if generator:
                if args.steps and index >= args.steps:
                    break
                if generator.exhausted():
                    break
                if deadline and time.monotonic() >= deadline:
                    break
                step = generator.step()
            else:
                if index >= len(steps):
                    break
                step = steps[index]
            done.append(step)
            index += 1
            try:
                runner.run(step)
                runner.check()
            except Failure as error:
                failure = error
                break
            if not quiet and args.verbose:
                print(json.dumps(step), flush=True)
        if failure is None:
            # A last look once everything had time to land.
            time.sleep(0.5)
            try:
                runner.check()
            except Failure as error:
                failure = error
    except Failure as error:
        failure = error
    finally:
        elapsed = time.monotonic() - started
        if args.verbose and runner.drags:
            print("drags ended: " + ", ".join(f"{n} x {what}" for what, n in sorted(runner.drags.items())), flush=True)
        # A crash may still be writing its report.
        if failure and not session.alive():
            session.proc.wait()
        log = session.log_text()
        args.descriptors = (session.fd_baseline, session.fd_count())
        for what, n in session.hostile_counts().items():
            args.hostile_totals[what] = args.hostile_totals.get(what, 0) + n
        if failure and args.keep:
            print(f"session kept in {session.root}", file=sys.stderr)
        session.close()
    return done, failure, log, elapsed


def report_failure(args, seed, steps, failure, log, path):
    with open(path, "w") as f:
        at = min((i for i in (log.find("ERROR: AddressSanitizer"), log.find("runtime error:")) if i >= 0), default=-1)
        excerpt = log[max(0, at - 500):at + 12000] if at >= 0 else log[-6000:]
        json.dump({"seed": seed, "failure": str(failure), "initial_clients": args.initial_clients, "steps": steps,
                   "log": excerpt}, f, indent=1)
    print(f"FAILED (seed {seed}) after {len(steps)} steps: {failure}", flush=True)
    tail = log[-12000:] if sanitizer_report(log) else log[-3000:]
    print("--- compositor log (end) ---\n" + tail + "\n--- steps ---", flush=True)
    for step in steps[-40:]:
        print(json.dumps(step), flush=True)
    print(f"--- {len(steps)} steps written to {path}; replay with --replay {path} [--shrink] ---", flush=True)


def shrink(args, steps, wanted):
    """The shortest list found that still fails with the same signature (delta debugging)."""
    def fails(candidate):
        done, failure, log, _ = execute(args, candidate, quiet=True)
        same = failure is not None and signature(failure, log) == wanted
        print(f"  shrink: {len(candidate)} steps -> {'fails' if same else 'passes'}", flush=True)
        return same, done
    chunk = max(1, len(steps) // 2)
    while chunk >= 1:
        start = 0
        changed = False
        while start < len(steps):
            candidate = steps[:start] + steps[start + chunk:]
            same, done = fails(candidate) if candidate else (False, [])
            if same:
                # The run stopped at the failure: what came after it is not needed.
                steps = done
                changed = True
            else:
                start += chunk
        if not changed:
            chunk //= 2
    return steps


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


def check_host(args):
    """The host answers every command as HOST_ANSWERS says and its devices
    reach the compositor: a bound chord floats the focused window, a move
    drag with the modifier carries it, a three-finger swipe shows the next
    workspace. Returns the number of what went wrong."""
    session = Session(args)
    runner = Runner(session, args)
    wrong = []

    def until(condition, seconds=10.0):
        deadline = time.monotonic() + seconds
        while not condition() and time.monotonic() < deadline:
            time.sleep(0.05)
        return condition()
    try:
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
        for _ in range(2):
            runner.run({"op": "spawn", "kind": "foot"})
        runner.run({"op": "settle", "ms": 20000})
        focused = lambda: session.request({"cmd": "focused-window"}, timeout=args.answer_timeout).get("ok") or {}
        until(lambda: focused().get("w", 0) > 0)
        before = focused()
        runner.press_chord("Mod+t")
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
        # The open overview on seven outputs: a point on each card comes at
        # once, with the grid over all of them.
        session.request({"cmd": "action", "action": "workspace-switch", "workspace": 1}, timeout=args.answer_timeout)
        for n in range(6):
            session.request({"cmd": "output-create", "args": [f"CHAOS-HOST-{n}", "1280x720@60"]},
                            timeout=args.answer_timeout)
        session.request({"cmd": "action", "action": "overview-open"}, timeout=args.answer_timeout)
        until(lambda: len(runner.host_points("cards")) == 2)
        started = time.monotonic()
        cards = runner.host_points("cards")
        took = time.monotonic() - started
        if len(cards) != 2 or took > 1.0:
            wrong.append(f"points cards on seven outputs answered {len(cards)} points of 2 in {took:.2f} s")
    except Failure as failure:
        wrong.append(str(failure))
    finally:
        log = session.log_text()
        session.close()
    for what in wrong:
        print(f"host: {what}")
    if wrong and sanitizer_report(log):
        print(sanitizer_report(log))
    print(f"host commands: {len(HOST_ANSWERS)} answers, 3 device effects and the cards of seven outputs checked, "
          f"{len(wrong)} wrong")
    return len(wrong)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--brivelwc", required=True, help="the compositor program")
    parser.add_argument("--host", help="the compositor with in-process devices (chaos_host), run in place of "
                        "--brivelwc: bound keys on its keyboard, drags, the overview dragged in and swipes are drawn too")
    parser.add_argument("--program", action="append", default=[], metavar="NAME=PATH",
                        help="where an in-tree test client is (remap_client, dialog_client, layer_client, "
                        "lock_client, x11_client, hostile_client, hostile_x11_client)")
    parser.add_argument("--seed", type=int, action="append", help="a seed (repeat for several runs)")
    parser.add_argument("--steps", type=int, default=0, help="steps per seed")
    parser.add_argument("--duration", type=float, default=0, help="seconds to run, new seeds one after another")
    parser.add_argument("--sweep", action="store_true",
                        help="every action of the catalogue once per seed, other steps drawn between them")
    parser.add_argument("--replay", help="a step list written by a failed run")
    parser.add_argument("--check-host", action="store_true",
                        help="check that the --host program answers its commands and that its devices act")
    parser.add_argument("--expect", help="with --replay: what the run must show (a text of the failure or log)"
                        " -- none: the replay must pass")
    parser.add_argument("--shrink", action="store_true", help="with --replay: shorten the failing list")
    parser.add_argument("--initial-clients", default="foot,foot,shm,xterm,x11-popup,layer,dialog,remap,shm",
                        help="clients started before the first step")
    parser.add_argument("--answer-timeout", type=float, default=1.0)
    parser.add_argument("--grace", type=float, default=3.0, help="seconds a closed window's client may take to end")
    parser.add_argument("--fd-slack", type=int, default=128,
                        help="descriptors allowed beyond start-up besides those of the clients and outputs")
    parser.add_argument("--out", default=".", help="where failing step lists are written")
    parser.add_argument("--keep", action="store_true", help="keep the session's directory")
    parser.add_argument("--wrapper", default="", help="a command the compositor runs under (gdb, rr, ...)")
    parser.add_argument("--hostile", type=int, default=3, metavar="WEIGHT",
                        help="the weight of a hostile client among the drawn operations (0: none)")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    args.hostile_totals = {}
    args.initial_clients = [c for c in args.initial_clients.split(",") if c]
    args.programs = {name: os.path.abspath(path) for name, path in (item.split("=", 1) for item in args.program)}
    args.brivelwc = os.path.abspath(args.brivelwc)
    args.host = os.path.abspath(args.host) if args.host else None
    os.makedirs(args.out, exist_ok=True)

    catalogue = read_catalogue()
    if len(catalogue) < 100:
        print(f"only {len(catalogue)} actions read from {CATALOGUE}", file=sys.stderr)
        return 2

    # Every configuration of the set must be valid, or the reloads test nothing.
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(GRADIENT_SHADER, folder)
        for index in range(len(CONFIGS)):
            path = os.path.join(folder, f"config-{index}.toml")
            open(path, "w").write(config_text(index))
            result = subprocess.run([args.brivelwc, "config", "validate", "-c", path, "--json"],
                                    capture_output=True, text=True)
            verdict = json.loads(result.stdout or "{}")
            if not verdict.get("valid") or verdict.get("diagnostics"):
                print(f"configuration {index} is not valid: {result.stdout}", file=sys.stderr)
                return 2

    if args.check_host:
        if not args.host:
            parser.error("--check-host needs --host")
        return 1 if check_host(args) else 0

    if args.replay:
        recorded = json.load(open(args.replay))
        steps = recorded["steps"]
        if "initial_clients" in recorded:
            args.initial_clients = recorded["initial_clients"]
        done, failure, log, elapsed = execute(args, steps)
        if args.expect is not None:
            if args.expect == "none":
                if failure:
                    report_failure(args, recorded.get("seed"), done, failure, log,
                                   os.path.join(args.out, "chaos-replay-failure.json"))
                    return 1
                print(f"replay of {len(steps)} steps passed in {elapsed:.1f} s")
                return 0
            if failure and (args.expect in str(failure) or args.expect in log):
                print(f"replay failed as expected: {failure}")
                return 0
            print(f"replay did not show {args.expect!r}: {failure}")
            return 1
        if not failure:
            print(f"replay of {len(steps)} steps passed in {elapsed:.1f} s")
            return 0
        report_failure(args, recorded.get("seed"), done, failure, log, os.path.join(args.out, "chaos-replay.json"))
        if args.shrink:
            wanted = signature(failure, log)
            print(f"shrinking {len(done)} steps that fail as {wanted!r}", flush=True)
            shortest = shrink(args, done, wanted)
            path = os.path.join(args.out, "chaos-shrunk.json")
            with open(path, "w") as f:
                json.dump({"seed": recorded.get("seed"), "failure": wanted,
                           "initial_clients": args.initial_clients, "steps": shortest}, f, indent=1)
            print(f"{len(shortest)} steps still fail; written to {path}")
            for step in shortest:
                print(json.dumps(step))
        return 1

    seeds = list(args.seed or [])
    if not seeds and not args.duration:
        parser.error("give --seed, --duration or --replay")
    end = time.monotonic() + args.duration if args.duration else None
    if end and not args.steps:
        args.steps = 400
    total_steps = 0
    total_time = 0.0
    findings = []
    seed_source = random.Random(seeds[0] if seeds else int(time.time()))
    while True:
        if seeds:
            seed = seeds.pop(0)
        elif end and time.monotonic() < end - 10:
            seed = seed_source.randrange(1 << 31)
        else:
            break
        generator = Generator(random.Random(seed), catalogue, sweep=args.sweep, devices=bool(args.host),
                              hostile=args.hostile)
        done, failure, log, elapsed = execute(args, [], generator=generator, deadline=end)
        total_steps += len(done)
        total_time += elapsed
        rate = len(done) / elapsed if elapsed else 0
        if failure:
            path = os.path.join(args.out, f"chaos-failure-{seed}.json")
            report_failure(args, seed, done, failure, log, path)
            findings.append((seed, signature(failure, log), path))
        else:
            print(f"seed {seed}: {len(done)} steps in {elapsed:.1f} s ({rate:.1f} steps/s), no finding; "
                  f"descriptors {args.descriptors[0]} after start-up, {args.descriptors[1]} at the end", flush=True)
    rate = total_steps / total_time if total_time else 0
    print(f"{total_steps} steps in {total_time:.0f} s: {rate:.1f} steps per second, {len(findings)} findings")
    hostile = args.hostile_totals
    print(f"hostile clients: {hostile.get('wayland', 0)} Wayland and {hostile.get('x11', 0)} X11 clients, "
          f"{hostile.get('requests', 0)} requests")
    kinds = {}
    for seed, what, path in findings:
        kinds.setdefault(what, []).append((seed, path))
    for what, found in sorted(kinds.items(), key=lambda item: -len(item[1])):
        print(f"  {len(found)} x {what}")
        for seed, path in found:
            print(f"      seed {seed}: {path}")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
