#!/usr/bin/env python3
"""The driver's own tables: the steps of its modules, the ops it carries out
and the checks it runs after every step. No compositor runs here."""

import contextlib
import io
import json
import os
import sys
import tempfile
import types
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import chaos_checks  # noqa: E402
import chaos_clients  # noqa: E402
import chaos_devices  # noqa: E402
import chaos_driver  # noqa: E402
import chaos_operations  # noqa: E402
from chaos_session import Failure  # noqa: E402


def module(name, steps):
    return types.SimpleNamespace(__name__=name, STEPS=steps)


class Steps(unittest.TestCase):
    def test_an_op_two_modules_define_is_an_error(self):
        first, second = (lambda runner, step: None), (lambda runner, step: None)
        with self.assertRaisesRegex(ValueError, "'spawn' is a step of both one and two"):
            chaos_driver.merged_steps(module("one", {"spawn": first, "kill": first}),
                                      module("two", {"wait": second, "spawn": second}))

    def test_the_tables_of_different_ops_are_joined(self):
        first, second = (lambda runner, step: None), (lambda runner, step: None)
        steps = chaos_driver.merged_steps(module("one", {"spawn": first}), module("two", {"wait": second}))
        self.assertEqual(steps, {"spawn": first, "wait": second})

    def test_the_driver_carries_out_every_op_of_its_modules(self):
        for source in (chaos_operations, chaos_clients, chaos_devices):
            for op, handler in source.STEPS.items():
                self.assertIs(chaos_driver.STEPS[op], handler, op)

    def test_an_unknown_op_is_an_error_and_a_known_one_runs(self):
        runner = chaos_driver.Runner(session=None, args=None)
        with self.assertRaisesRegex(chaos_driver.UnknownOperation, "'teleport'"):
            runner.run({"op": "teleport"})
        with self.assertRaises(chaos_driver.UnknownOperation):
            runner.run({"kind": "foot"})
        ran = []
        saved = chaos_driver.STEPS["wait"]
        chaos_driver.STEPS["wait"] = lambda r, step: ran.append(step)
        try:
            runner.run({"op": "wait", "ms": 1})
        finally:
            chaos_driver.STEPS["wait"] = saved
        self.assertEqual(ran, [{"op": "wait", "ms": 1}])

    def test_a_replay_with_an_unknown_op_ends_before_a_compositor_starts(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "replay.json")
            with open(path, "w") as f:
                json.dump({"steps": [{"op": "wait", "ms": 1}, {"op": "teleport"}]}, f)
            args = types.SimpleNamespace(replay=path)
            errors = io.StringIO()
            with contextlib.redirect_stderr(errors):
                self.assertEqual(chaos_driver.replay(args), 2)
            self.assertIn("teleport", errors.getvalue())


class Checks(unittest.TestCase):
    def setUp(self):
        self.saved = chaos_checks.CHECKS
        self.calls = []

    def tearDown(self):
        chaos_checks.CHECKS = self.saved

    def failing(self, name, times):
        """A check that fails `times` times under `name`, then holds."""
        def check(runner, look):
            self.calls.append(name)
            if self.calls.count(name) <= times:
                raise Failure(name, "wrong")
        return check

    def test_every_check_runs_in_order_with_what_the_first_looked_at(self):
        seen = []
        chaos_checks.CHECKS = (
            ("first", False, "looks", lambda runner, look: look.update(value=1)),
            ("second", False, "reads", lambda runner, look: seen.append(("second", look["value"]))),
            ("third", False, "reads too", lambda runner, look: seen.append(("third", look["value"]))),
        )
        chaos_checks.check(runner=None)
        self.assertEqual(seen, [("second", 1), ("third", 1)])

    def test_a_check_that_looks_again_fails_only_when_it_stays_wrong(self):
        chaos_checks.CHECKS = (("racy", True, "may look wrong a moment", self.failing("racy", 2)),)
        chaos_checks.check(runner=None)
        self.assertEqual(self.calls, ["racy"] * 3)
        self.calls.clear()
        chaos_checks.CHECKS = (("racy", True, "stays wrong", self.failing("racy", 3)),)
        with self.assertRaises(Failure):
            chaos_checks.check(runner=None)
        self.assertEqual(self.calls, ["racy"] * 3)

    def test_any_other_check_fails_at_once(self):
        chaos_checks.CHECKS = (("firm", False, "is wrong", self.failing("firm", 1)),)
        with self.assertRaises(Failure):
            chaos_checks.check(runner=None)
        self.assertEqual(self.calls, ["firm"])

    def test_a_failure_is_looked_at_again_as_its_row_says(self):
        # The name a failure carries is not the row it failed in: the row
        # decides whether it is looked at again.
        chaos_checks.CHECKS = (
            ("racy", True, "may look wrong a moment", lambda runner, look: None),
            ("firm", False, "fails under the other's name", self.failing("racy", 1)),
        )
        with self.assertRaises(Failure) as raised:
            chaos_checks.check(runner=None)
        self.assertEqual(raised.exception.row, "firm")
        self.assertEqual(self.calls, ["racy"])
        self.calls.clear()
        chaos_checks.CHECKS = (("racy", True, "fails under another name a moment", self.failing("firm", 2)),)
        chaos_checks.check(runner=None)
        self.assertEqual(self.calls, ["firm"] * 3)

    def test_every_check_of_the_table_fails_under_its_own_row(self):
        # A runner whose answers make each check of the table fail: a
        # compositor that ended, refused answers, a window listed twice,
        # a workspace that counts too many, focus on a hidden workspace
        # past the grace, a client with one toplevel too many and one
        # whose window is gone past the grace, descriptors beyond bound.
        def client(pid, missing_since=None):
            return dict(proc=types.SimpleNamespace(pid=pid), kind="foot", seen=True, mapped=True,
                        missing_since=missing_since)

        def window(wid, pid, workspace="2"):
            return {"id": wid, "pid": pid, "workspace": workspace, "pinned": False, "parent": None,
                    "scratchpad": None, "visible": False, "app_id": "a"}

        def session(**fields):
            values = dict(proc=types.SimpleNamespace(returncode=None), alive=lambda: True,
                          answer_timeout=lambda: 1, held_keys=set(), live_clients=lambda: [],
                          fd_count=lambda: 0, fd_baseline=0)
            values.update(fields)
            return types.SimpleNamespace(**values)

        def answering(windows, workspaces=(), focused=None, outputs=()):
            replies = {"windows": {"ok": list(windows)}, "workspaces": {"ok": list(workspaces)},
                       "focused-window": focused or {"error": "none"}, "outputs": {"ok": list(outputs)}}
            return lambda message, timeout=None: replies[message["cmd"]]

        args = types.SimpleNamespace(grace=0, fd_slack=0)
        lit = [{"name": "O-1", "enabled": True}]
        cases = {
            "alive": session(alive=lambda: False),
            "answer": session(request=lambda message, timeout=None: {"error": "refused"}),
            "listed-once": session(request=answering([window(1, 10), window(1, 10)])),
            "one-workspace": session(request=answering(
                [window(1, 10)], [{"id": "2", "window_count": 2, "active": True, "output": "O-1"}], None, lit)),
            "focus": session(request=answering(
                [window(1, 10)], [{"id": "2", "window_count": 1, "active": False, "output": "O-1"},
                                  {"id": "1", "window_count": 0, "active": True, "output": "O-1"}],
                {"ok": {"id": 1, "app_id": "a"}}, lit)),
            "listed": session(request=answering([window(1, 10), window(2, 10)]), live_clients=lambda: [client(10)]),
            "descriptors": session(request=answering([]), fd_count=lambda: 10 ** 6),
        }
        missing = client(11, missing_since=-10 ** 9)
        gone = session(request=answering([]), live_clients=lambda: [missing])
        self.assertEqual({name for name, _, _, _ in chaos_checks.CHECKS}, set(cases))
        for name, s in list(cases.items()) + [("listed", gone)]:
            with self.subTest(name):
                runner = types.SimpleNamespace(s=s, args=args, unshown_focus=(1, -10 ** 9), unlisted_focus=None)
                with self.assertRaises(Failure) as raised:
                    chaos_checks.check_once(runner)
                self.assertEqual(raised.exception.check, name, raised.exception)
                self.assertEqual(raised.exception.row, name)

    def test_the_help_lists_every_check(self):
        out = io.StringIO()
        saved = sys.argv
        sys.argv = ["chaos_driver.py", "--help"]
        try:
            with contextlib.redirect_stdout(out), self.assertRaises(SystemExit):
                chaos_driver.parse_args()
        finally:
            sys.argv = saved
        help_text = " ".join(out.getvalue().split())
        self.assertTrue(chaos_checks.CHECKS)
        for name, _, what, _ in chaos_checks.CHECKS:
            self.assertIn(f"{name}: {' '.join(what.split())}", help_text)


if __name__ == "__main__":
    unittest.main()
