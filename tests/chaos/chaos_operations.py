"""The operations of a chaos run: the actions of the catalogue with their
arguments, and the steps drawn at random from a seed (Generator), with the
steps that act on the compositor itself: actions, outputs made, changed and
destroyed, reloads, the virtual pointer and keyboard, waits."""

import os
import re
import time

from chaos_clients import CLIENT_KINDS
from chaos_configs import CONFIGS, SOURCE
from chaos_session import pick

CATALOGUE = os.path.join(SOURCE, "compositor", "src", "keybinds", "action_catalogue.cpp")

# Actions that end the session are left out: the run would only stop.
EXCLUDED_ACTIONS = {"session-quit"}

# Keys of the built-in bindings (all with the Super modifier, some with Shift or
# Ctrl as well), pressed on the virtual keyboard. Escape (quit) is left out.
BOUND_KEYS = ["q", "F1", "Left", "Right", "Up", "Down", "h", "j", "k", "l", "comma", "period", "r", "f", "m", "t",
              "p", "w", "o", "1", "2", "3", "4", "9", "Tab", "space"]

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


def read_catalogue():
    """The actions of the catalogue: (name, argument kind)."""
    text = open(CATALOGUE).read()
    rows = re.findall(r'\{"([a-z0-9-]+)", "[^"]*",\s*"[^"]*",\s*KeybindAction::\w+, ActionArgKind::(\w+)\}', text)
    return [(name, kind) for name, kind in rows if name not in EXCLUDED_ACTIONS]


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


def action(runner, step):
    message = {"cmd": "action", "action": step["action"]}
    for name, value in step["fields"].items():
        message[name] = runner.resolve(value)
    runner.s.request(message, timeout=runner.s.answer_timeout())


def output_create(runner, step):
    s = runner.s
    name = f"CHAOS-{s.next_output}"
    s.next_output += 1
    args = [name] + ([step["mode"]] if step["mode"] else [])
    reply = s.request({"cmd": "output-create", "args": args}, timeout=s.answer_timeout())
    if "ok" in reply:
        s.virtual.append(reply["ok"] or name)


def output_destroy(runner, step):
    s = runner.s
    target = step["output"]
    name = pick(s.virtual, target["pick"]) if isinstance(target, dict) else target
    if not name:
        return
    s.request({"cmd": "output-destroy", "args": [name]}, timeout=s.answer_timeout())
    if name in s.virtual:
        s.virtual.remove(name)


def randr(runner, step):
    name = runner.resolve({"output": step["output"]})
    runner.s.run_tool(["timeout", "3", "wlr-randr", "--output", name] + step["change"], timeout=5)


def reload(runner, step):
    s = runner.s
    s.write_config(step["config"])
    s.config_index = step["config"]
    s.request({"cmd": "action", "action": "config-reload"}, timeout=s.answer_timeout())


def pointer(runner, step):
    if "move" in step:
        runner.s.run_tool(["wlrctl", "pointer", "move", str(step["move"][0]), str(step["move"][1])])
    else:
        runner.s.run_tool(["wlrctl", "pointer", "click", step["click"]])


def keys(runner, step):
    argv = ["wtype", "-M", "logo"]
    for modifier in step["with"]:
        argv += ["-M", modifier]
    argv += ["-k", step["key"]]
    for modifier in reversed(step["with"]):
        argv += ["-m", modifier]
    runner.s.run_tool(argv + ["-m", "logo"])


def wait(runner, step):
    time.sleep(step["ms"] / 1000.0)


# The steps of this file, by their "op".
STEPS = {
    "action": action,
    "output-create": output_create,
    "output-destroy": output_destroy,
    "randr": randr,
    "reload": reload,
    "pointer": pointer,
    "keys": keys,
    "wait": wait,
}
