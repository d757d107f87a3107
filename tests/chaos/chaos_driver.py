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
(`Runner.check`, the table CHECKS of chaos_checks.py, listed at the end of
--help).

A failure prints the seed and the steps that led to it and writes them to a
file that --replay runs again; --shrink reduces such a list to the shortest
one that still fails the same way.

The driver is this file (the runs, replays and shrinking) and the modules
beside it: chaos_operations.py (the catalogue, the steps drawn from a seed and
those that act on the compositor), chaos_clients.py (the clients and their
steps), chaos_devices.py (the test host's devices, their steps and
--check-host), chaos_checks.py (what must hold after every step),
chaos_session.py (the compositor's process and sockets), chaos_configs.py (the
configurations) and chaos_report.py (the reports of failures and of a run).

    chaos_driver.py --brivelwc build/debug/compositor/brivelwc --program remap_client=PATH ... --seed 7 --steps 200
    chaos_driver.py --brivelwc ... --host build/debug/tests/chaos/chaos_host ... --seed 7 --steps 200
    chaos_driver.py ... --duration 600            # a long run: steps per second and findings
    chaos_driver.py ... --replay failure.json [--shrink]
"""

import argparse
import json
import os
import random
import sys
import time

import chaos_checks
import chaos_clients
import chaos_devices
import chaos_operations
from chaos_configs import invalid_config
from chaos_operations import CATALOGUE, Generator, read_catalogue
from chaos_report import print_summary, report_failure, signature
from chaos_session import Failure, Session, pick

class UnknownOperation(Exception):
    """A step whose "op" no module carries out."""


def merged_steps(*modules):
    """The STEPS tables of the modules as one; an "op" that two of them
    define is an error, not a silent choice of the later one."""
    steps = {}
    owners = {}
    for module in modules:
        for op, handler in module.STEPS.items():
            if op in steps:
                raise ValueError(f"the op {op!r} is a step of both {owners[op]} and {module.__name__}")
            steps[op] = handler
            owners[op] = module.__name__
    return steps


# What each "op" of a step does.
STEPS = merged_steps(chaos_operations, chaos_clients, chaos_devices)


def unknown_operations(steps):
    """The ops of `steps` that no module carries out."""
    return sorted({str(step.get("op")) for step in steps if step.get("op") not in STEPS})


class Runner:
    """Runs steps on a session and checks it after each."""

    def __init__(self, session, args):
        self.s = session
        self.args = args
        # Since when the focused window has not been shown, or listed.
        self.unshown_focus = None
        self.unlisted_focus = None
        # What the drags became, for --verbose.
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

    def run(self, step):
        handler = STEPS.get(step.get("op"))
        if handler is None:
            raise UnknownOperation(f"no step carries out the op {step.get('op')!r}: {json.dumps(step)}")
        handler(self, step)

    def check(self):
        chaos_checks.check(self)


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


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__ + "\nWhat must hold after every step:\n"
                                     + chaos_checks.described(),
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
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
    return parser, args


def replay(args):
    """Runs the step list of --replay again: against --expect when given,
    otherwise reporting a failure and, with --shrink, shortening it."""
    recorded = json.load(open(args.replay))
    steps = recorded["steps"]
    unknown = unknown_operations(steps)
    if unknown:
        print(f"{args.replay}: no step carries out the ops {', '.join(unknown)}", file=sys.stderr)
        return 2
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


def run_seeds(args, catalogue, seeds):
    """New steps drawn from each seed, then, with --duration, from new seeds
    until the time is up; a summary at the end."""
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
    print_summary(total_steps, total_time, findings, args.hostile_totals)
    return 1 if findings else 0


def main():
    parser, args = parse_args()
    catalogue = read_catalogue()
    if len(catalogue) < 100:
        print(f"only {len(catalogue)} actions read from {CATALOGUE}", file=sys.stderr)
        return 2
    invalid = invalid_config(args.brivelwc)
    if invalid:
        print(f"configuration {invalid[0]} is not valid: {invalid[1]}", file=sys.stderr)
        return 2

    if args.check_host:
        if not args.host:
            parser.error("--check-host needs --host")
        session = Session(args)
        return 1 if chaos_devices.check_host(args, Runner(session, args)) else 0
    if args.replay:
        return replay(args)
    seeds = list(args.seed or [])
    if not seeds and not args.duration:
        parser.error("give --seed, --duration or --replay")
    try:
        return run_seeds(args, catalogue, seeds)
    except UnknownOperation as error:
        print(f"the generator drew a step no module carries out: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
