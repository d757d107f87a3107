"""What a chaos run says of itself: the report of a failure with its step list,
the signature a shortened list must keep, and the account of a long run."""

import json
import re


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


def print_summary(total_steps, total_time, findings, hostile):
    """Steps per second, the hostile clients started and the findings of a
    run of several seeds, the most frequent kind of finding first."""
    rate = total_steps / total_time if total_time else 0
    print(f"{total_steps} steps in {total_time:.0f} s: {rate:.1f} steps per second, {len(findings)} findings")
    print(f"hostile clients: {hostile.get('wayland', 0)} Wayland and {hostile.get('x11', 0)} X11 clients, "
          f"{hostile.get('requests', 0)} requests")
    kinds = {}
    for seed, what, path in findings:
        kinds.setdefault(what, []).append((seed, path))
    for what, found in sorted(kinds.items(), key=lambda item: -len(item[1])):
        print(f"  {len(found)} x {what}")
        for seed, path in found:
            print(f"      seed {seed}: {path}")
