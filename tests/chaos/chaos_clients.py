"""The clients of a chaos run: the kinds it starts, and the steps that start,
kill, unmap and map them again, lock the session, start hostile clients and
take Xwayland or its window manager away."""

import os
import re
import signal
import subprocess
import time

from chaos_session import pick

X11_KINDS = {"xterm", "x11-popup"}
CLIENT_KINDS = ["foot", "shm", "xterm", "x11-popup", "layer", "dialog", "remap", "foot-scratch", "foot-pin"]
# Clients whose toplevel count the checks know: kind -> most toplevels at once.
TOPLEVELS = {"foot": 1, "shm": 1, "xterm": 1, "dialog": 2, "remap": 1, "foot-scratch": 1, "foot-pin": 1}
# Clients that end when their window is closed: a window they no longer have is
# found again or the process ends within the grace time.
STRICT = {"foot", "shm", "xterm", "foot-scratch", "foot-pin"}


def client_argv(args, kind, number):
    program = args.programs.get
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


def spawn(runner, step):
    s = runner.s
    kind = step["kind"]
    if kind in ("xterm", "x11-popup") and not s.display:
        return
    client = s.spawn(client_argv(runner.args, kind, s.next_client), kind)
    s.next_client += 1
    if client and kind in X11_KINDS and s.wm_gone:
        client["orphan"] = True


def signal_client(runner, step):
    """Kills a client, unmaps or maps a remapping one again, or has a dialog
    client open or close its dialog."""
    s = runner.s
    op = step["op"]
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


def lock(runner, step):
    s = runner.s
    if s.locked and s.locked.poll() is None:
        return
    locker = s.spawn([runner.args.programs.get("lock_client", "lock_client"), "203040", str(step["unlock_ms"])],
                     "lock")
    s.locked = locker["proc"] if locker else None


def hostile(runner, step):
    # It sends its requests beside the steps that follow and ends by
    # itself; what it sent is counted when the run ends.
    s = runner.s
    program = runner.args.programs.get("hostile_client" if step["kind"] == "wayland" else "hostile_x11_client")
    if not program or (step["kind"] == "x11" and not s.display):
        return
    out = os.path.join(s.root, f"hostile-{s.next_client}.out")
    s.next_client += 1
    client = s.spawn([program, "--seed", str(step["seed"]), "--requests", str(step["requests"])],
                     "hostile-" + step["kind"], out=out)
    if client:
        s.hostile.append(client)


def settle(runner, step):
    # Until every client that has a toplevel to show lists it (at most the given time).
    s = runner.s
    deadline = time.monotonic() + step.get("ms", 5000) / 1000.0
    while time.monotonic() < deadline:
        pids = {w["pid"] for w in runner.windows()}
        waiting = [c for c in s.live_clients() if c["kind"] in TOPLEVELS and c["mapped"]
                   and not c.get("orphan") and c["proc"].pid not in pids]
        if not waiting:
            break
        time.sleep(0.05)


def kill_xwm(runner, step):
    # The X server drops the window manager's connection (the client
    # of the window it announces on the root), Xwayland itself lives on.
    s = runner.s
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


def kill_xwayland(runner, step):
    # Only a server that has finished starting is killed. wlroots sets
    # its window manager up with blocking requests once the server
    # says it is ready, and does not check their replies: a server
    # that dies in between takes the compositor down in the library
    # (a null reply of the XFIXES version query), or stalls it while
    # a child of the server still holds the connection.
    s = runner.s
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        log = s.log_text()
        if log.count("Xwayland ready on DISPLAY") >= log.count("Starting Xwayland"):
            break
        time.sleep(0.05)
    pid = s.xwayland_pid()
    if pid:
        if runner.args.verbose:
            print(f"killing Xwayland {pid}", flush=True)
        os.kill(pid, signal.SIGKILL)
        # The next X11 client starts a new server with a window manager.
        s.wm_gone = False
        # The X11 clients go with their server.
        time.sleep(0.05)


# The steps of this file, by their "op".
STEPS = {
    "spawn": spawn,
    "kill": signal_client,
    "remap": signal_client,
    "dialog": signal_client,
    "lock": lock,
    "hostile": hostile,
    "settle": settle,
    "kill-xwm": kill_xwm,
    "kill-xwayland": kill_xwayland,
}
