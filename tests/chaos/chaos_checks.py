"""What must hold after every step of a chaos run: the checks of CHECKS."""

import json
import time

from chaos_clients import STRICT, TOPLEVELS
from chaos_devices import MODIFIER_CODES
from chaos_session import Failure


def check(runner):
    """Every check of CHECKS in order. The queries are separate requests: a
    window that maps or goes between them is no fault, so a state that looks
    wrong to a check that looks again is looked at anew; only one that stays
    wrong fails. Whether it is looked at again is the row's that failed,
    whatever name its failure carries (a request of the session fails as
    "alive" or "answer" in any row)."""
    for attempt in range(3):
        try:
            return check_once(runner)
        except Failure as failure:
            if failure.row not in looked_at_again() or attempt == 2:
                raise
            time.sleep(0.1)


def check_once(runner):
    """One pass of CHECKS; a failure is told the row it failed in."""
    look = {}
    for name, _, _, check_one in CHECKS:
        try:
            check_one(runner, look)
        except Failure as failure:
            failure.row = name
            raise


def check_alive(runner, look):
    s = runner.s
    if not s.alive():
        raise Failure("alive", f"the compositor ended with status {s.proc.returncode}")


def check_answers(runner, look):
    """Asks once for what the checks after it read, into `look`."""
    s = runner.s
    timeout = s.answer_timeout()
    windows = s.request({"cmd": "windows"}, timeout=timeout)
    workspaces = s.request({"cmd": "workspaces"}, timeout=timeout)
    focused = s.request({"cmd": "focused-window"}, timeout=timeout)
    if "ok" not in windows or "ok" not in workspaces:
        raise Failure("answer", f"windows or workspaces refused: {windows} {workspaces}")
    outputs = s.request({"cmd": "outputs"}, timeout=timeout).get("ok") or []
    if isinstance(outputs, dict):
        outputs = outputs.get("outputs", [])
    look.update(windows=windows["ok"], workspaces=workspaces["ok"], focused=focused, outputs=outputs)


def check_listed_once(runner, look):
    ids = [w["id"] for w in look["windows"]]
    if len(ids) != len(set(ids)):
        raise Failure("listed-once", f"a window is listed twice: {sorted(ids)}")


def check_workspace_counts(runner, look):
    s, windows, workspaces = runner.s, look["windows"], look["workspaces"]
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


def check_focus(runner, look):
    windows, workspaces, outputs, focused = look["windows"], look["workspaces"], look["outputs"], look["focused"]
    # The shown workspaces: the active one of each output that is on. An
    # output powered off (dpms-off) stays enabled; while every output
    # sleeps, a window that opens waits for one to wake before it gets a
    # workspace.
    lit = {o["name"] for o in outputs if isinstance(o, dict) and o.get("enabled") and o.get("powered", True)}
    active = {ws["id"] for ws in workspaces if ws["active"] and ws["output"] in lit}

    # With every output off no workspace is shown; the focus may stay
    # where it was until an output comes back.
    if "ok" not in focused or not active:
        runner.unshown_focus = None
        runner.unlisted_focus = None
        return
    f = focused["ok"]
    listed = focused_listing(runner, windows, f)
    if listed is None:
        return
    if listed["pinned"] or listed["workspace"] in active or (listed["scratchpad"] and listed["visible"]):
        runner.unshown_focus = None
        return
    # A window that is mapping or moving may hold the focus a moment
    # before its place is shown; one that keeps it fails.
    grace = runner.args.grace
    if not runner.unshown_focus or runner.unshown_focus[0] != f["id"]:
        runner.unshown_focus = (f["id"], time.monotonic())
    if time.monotonic() - runner.unshown_focus[1] > grace:
        raise Failure("focus", f"the focused window {f['id']} ({f['app_id']}) is on workspace "
                      f"{listed['workspace']!r} (scratchpad {listed['scratchpad']!r}, visible "
                      f"{listed['visible']}), which is not shown, for {grace} s: "
                      + json.dumps({k: listed.get(k) for k in ("output", "floating", "column", "minimized",
                                                               "fullscreen", "parent", "xwayland")}))


def focused_listing(runner, windows, f):
    """The windows entry of the focused window, or None while it is not
    listed yet."""
    listed = next((w for w in windows if w["id"] == f["id"]), None)
    if listed is not None:
        runner.unlisted_focus = None
        return listed
    # An X11 window may take the focus when Xwayland maps it, a
    # moment before its surface arrives and it is listed; one
    # that stays unlisted fails.
    grace = runner.args.grace
    if not runner.unlisted_focus or runner.unlisted_focus[0] != f["id"]:
        runner.unlisted_focus = (f["id"], time.monotonic())
    if time.monotonic() - runner.unlisted_focus[1] > grace:
        raise Failure("focus", f"the focused window {f['id']} ({f['app_id']}) is not mapped "
                      f"for {grace} s")
    return None


def check_clients_listed(runner, look):
    windows = look["windows"]
    s = runner.s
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
            raise Failure("listed", f"{kind} client {client['proc'].pid} has {count} toplevels listed")
        if count:
            client["seen"] = True
            client["missing_since"] = None
        elif client["seen"] and client["mapped"] and kind in STRICT and not client.get("orphan"):
            # Closed by an action: the client ends soon after.
            client["missing_since"] = client["missing_since"] or now
            if now - client["missing_since"] > runner.args.grace:
                raise Failure("listed", f"the window of live {kind} client {client['proc'].pid} is not listed "
                              f"for {runner.args.grace} s")


def check_descriptors(runner, look):
    outputs = look["outputs"]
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
    s = runner.s
    fds = s.fd_count()
    clients = len(s.live_clients())
    hostile = len([c for c in s.live_clients() if c["kind"].startswith("hostile")])
    bound = s.fd_baseline + runner.args.fd_slack + 16 * clients + 48 * hostile + 32 * len(outputs)
    if fds > bound:
        raise Failure("descriptors", f"{fds} open descriptors with {clients} clients and {len(outputs)} "
                      f"outputs, {s.fd_baseline} after start-up")


# What must hold after every step, in the order it is checked: the check a
# failure names, whether a failure is looked at again before it counts, what
# holds, and the function that checks it.
CHECKS = (
    ("alive", False, "the compositor is alive", check_alive),
    ("answer", False, "it answers windows, workspaces, focused-window and outputs in time", check_answers),
    ("listed-once", True, "no window is listed twice", check_listed_once),
    ("one-workspace", True, "no workspace counts a window another one has", check_workspace_counts),
    ("focus", True, "the focused window is mapped and on a shown workspace, pinned or in a shown scratchpad",
     check_focus),
    ("listed", False, "every live client's toplevel is listed, each client with no more than it can have",
     check_clients_listed),
    ("descriptors", False, "the open descriptors stay bounded", check_descriptors),
)


def looked_at_again():
    """The checks whose failure is looked at again before it counts."""
    return {name for name, again, _, _ in CHECKS if again}


def described():
    """What CHECKS checks, one line each."""
    return "".join(f"  {name}: {what}\n" for name, _, what, _ in CHECKS)
