"""The compositor of a chaos run in a process of its own, with its control
socket, the test host's device socket and the clients started in it."""

import glob
import json
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from chaos_configs import GRADIENT_SHADER, config_text


# A step is a JSON object. References to windows, outputs and clients are
# picks ({"pick": n}), taken modulo the list that exists when the step runs, so
# that a list of steps can be replayed and shortened.
def pick(items, choice):
    if not items:
        return None
    return items[choice % len(items)]


class Failure(Exception):
    def __init__(self, check, detail):
        super().__init__(f"{check}: {detail}")
        self.check = check
        self.detail = detail
        # The row of CHECKS it failed in, once a check raised it.
        self.row = None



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

