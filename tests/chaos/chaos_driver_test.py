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
