"""The built helper linked to loopback tablets, for the bench scripts beside this file.

A bench runs in a network and mount namespace of its own (`enter_private_network`): its
loopback interface, system bus and Avahi daemon (tools/avahi-loopback.sh) are its own, so
mDNS never leaves it, nothing can reach another host, and a bench of many minutes never
holds the machine's one loopback Avahi daemon that the discovery tests take turns on.
Tablets are `openssl s_server` with the link's pre-shared key, advertised by
avahi-publish, as the tests link them; the helper is the real binary in a private home
with the pairing code left in its preferences and the setup marked done.
"""

import os
import queue
import re
import selectors
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
AVAHI_SCRIPT = os.path.join(ROOT, "tools", "avahi-loopback.sh")
SERVICE_TYPE = "_morvanel._tcp"
PAIRING_CODE = "QRST2345"
_PRIVATE = "KEST_BENCH_PRIVATE_NETWORK"
_KIND = re.compile(rb'^\{"v":1,"msg":\{"(\w+)"')


def now():
    """Seconds on the clock /proc/uptime reads (boot time), so a helper's `status`
    uptime and a receive time compare."""
    return time.clock_gettime(time.CLOCK_BOOTTIME)


def enter_private_network():
    """Runs the calling script again inside namespaces of its own (once), with its own
    loopback interface, system bus and loopback Avahi daemon. Needs root."""
    if os.environ.get(_PRIVATE) != "1":
        if os.geteuid() != 0:
            sys.exit("this bench needs root (a network namespace, an Avahi daemon on its loopback)")
        os.environ[_PRIVATE] = "1"
        os.execvp("unshare", ["unshare", "--net", "--mount", "--propagation", "private",
                              sys.executable, *sys.argv])
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    # The bus, the daemon's pid file and socket, and the loopback daemon's lock, all
    # private to this namespace.
    for folder in ("/run/dbus", "/run/avahi-daemon", "/run/lock"):
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", folder], check=True)
    state = tempfile.mkdtemp(prefix="kest-bench-avahi-")
    subprocess.run(["bash", AVAHI_SCRIPT, "start", state, str(os.getpid())], check=True)
    return state


def helper_binary(path):
    """The helper executable at `path`, or inside the build folder `path`."""
    candidate = os.path.join(path, "src", "kestovar-helper") if os.path.isdir(path) else path
    if not os.access(candidate, os.X_OK):
        sys.exit(f"no helper executable at {candidate}")
    return os.path.abspath(candidate)


def builds(given):
    """(label, executable, link key) for each "[LABEL=]HELPER" given on the command line."""
    found = []
    for each in given:
        label, _, path = each.rpartition("=")
        binary = helper_binary(path)
        found.append((label or path, binary, link_key_hex(PAIRING_CODE, pairing_salt(binary))))
    return found


def pairing_salt(binary):
    """The PBKDF2 salt the helper was built with: its build's CMake cache, else the
    default of cmake/BuildSettings.cmake."""
    folder = os.path.dirname(binary)
    while folder != os.path.dirname(folder):
        cache = os.path.join(folder, "CMakeCache.txt")
        if os.path.exists(cache):
            with open(cache, encoding="utf-8", errors="replace") as f:
                for line in f:
                    if line.startswith("KEST_PAIRING_SALT:"):
                        return line.split("=", 1)[1].rstrip("\n")
            break
        folder = os.path.dirname(folder)
    with open(os.path.join(ROOT, "cmake", "BuildSettings.cmake"), encoding="utf-8") as f:
        return re.search(r'set\(KEST_PAIRING_SALT "([^"]*)"', f.read()).group(1)


def link_key_hex(code, salt):
    """The link key of a pairing code, made by the openssl tool rather than the helper."""
    out = subprocess.run(["openssl", "kdf", "-keylen", "32", "-kdfopt", "digest:SHA256",
                          "-kdfopt", "pass:" + code, "-kdfopt", "salt:" + salt,
                          "-kdfopt", "iter:200000", "PBKDF2"],
                         check=True, capture_output=True, text=True).stdout
    return out.strip().replace(":", "")


def free_port():
    # Nothing else runs in the private namespace, so the port stays free until used.
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Tablet:
    """One tablet stand-in: s_server with the link key, advertised on loopback. Keeps the
    kind and receive time of every line the helper sends, and the lines of the kinds
    asked for in `keep`."""

    def __init__(self, key_hex, name, keep=()):
        self.name = name
        self.port = free_port()
        self.keep = set(keep)
        self.received = []  # (time, kind)
        self.kept = []  # (time, kind, line)
        self._pending = bytearray()
        self._scanned = 0
        self._server = subprocess.Popen(
            ["openssl", "s_server", "-accept", f"127.0.0.1:{self.port}", "-nocert", "-psk", key_hex,
             "-psk_identity", "plorvane", "-cipher", "PSK-AES128-GCM-SHA256", "-tls1_2", "-quiet"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        os.set_blocking(self._server.stdout.fileno(), False)
        self._publisher = subprocess.Popen(["avahi-publish", "-s", name, SERVICE_TYPE, str(self.port)],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        for line in self._publisher.stderr:
            if "Established under name" in line:
                break
        else:
            raise RuntimeError(f"avahi-publish did not establish {name}")
        self._outgoing = queue.Queue()
        self._writer = threading.Thread(target=self._write, daemon=True)
        self._writer.start()

    def fileno(self):
        return self._server.stdout.fileno()

    def count(self, kind):
        return sum(1 for _, k in self.received if k == kind)

    def send(self, data):
        """Queues bytes for the helper (through s_server) and returns at once; a thread of
        the tablet's own writes them in order, however long the link takes them."""
        self._outgoing.put(data)

    def _write(self):
        while (data := self._outgoing.get()) is not None:
            try:
                self._server.stdin.write(data)
                self._server.stdin.flush()
            except (BrokenPipeError, ValueError):
                return

    def take(self):
        """Reads what s_server printed so far; False once it has ended."""
        try:
            chunk = os.read(self.fileno(), 1 << 20)
        except BlockingIOError:
            return True
        if not chunk:
            return False
        at = now()
        self._pending += chunk
        start = 0
        while True:
            end = self._pending.find(b"\n", max(start, self._scanned))
            if end < 0:
                break
            # Only the head of a line is looked at for its kind; a chunk line is megabytes.
            match = _KIND.match(bytes(self._pending[start:min(end, start + 64)]))
            kind = match.group(1).decode() if match else "?"
            self.received.append((at, kind))
            if kind in self.keep:
                self.kept.append((at, kind, bytes(self._pending[start:end])))
            start = end + 1
        del self._pending[:start]
        self._scanned = len(self._pending)
        return True

    def close(self):
        self._outgoing.put(None)
        for process in (self._publisher, self._server):
            if process.poll() is None:
                process.kill()
            process.wait()


class Tablets:
    """Reads every tablet's output as it comes."""

    def __init__(self, tablets=()):
        self.all = []
        self._selector = selectors.DefaultSelector()
        for tablet in tablets:
            self.add(tablet)

    def add(self, tablet):
        self.all.append(tablet)
        self._selector.register(tablet, selectors.EVENT_READ)

    def pump(self, seconds):
        """Takes output for this long."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            for key, _ in self._selector.select(min(left, 0.05)):
                if not key.fileobj.take():
                    self._selector.unregister(key.fileobj)

    def wait_until(self, condition, seconds):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                return False
            self.pump(0.02)
        return True

    def close(self):
        for tablet in self.all:
            tablet.close()
        self._selector.close()


class Helper:
    """The built helper in a private home: its own configuration, data, cache and runtime
    folders, no display and no session bus (so no keychain; the pairing code is read from
    the preferences), the namespace's system bus for discovery."""

    def __init__(self, binary, code=PAIRING_CODE, wrapper=()):
        """`wrapper`: a command line the helper runs under (a profiler)."""
        self.home = tempfile.mkdtemp(prefix="kest-bench-home-")
        folders = {name: os.path.join(self.home, name) for name in ("config", "data", "cache", "runtime", "home")}
        for folder in folders.values():
            os.makedirs(folder)
        os.chmod(folders["runtime"], 0o700)
        os.makedirs(os.path.join(folders["config"], "Kestovar"))
        with open(os.path.join(folders["config"], "Kestovar", "helper.conf"), "w", encoding="utf-8") as f:
            f.write(f"[General]\npairingCode={code}\nsetupDone=true\n")
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", _PRIVATE):
            env.pop(name, None)
        env.update(HOME=folders["home"], XDG_CONFIG_HOME=folders["config"], XDG_DATA_HOME=folders["data"],
                   XDG_CACHE_HOME=folders["cache"], XDG_RUNTIME_DIR=folders["runtime"],
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.home, "no-bus"))
        self.user_home = folders["home"]
        self._log = open(os.path.join(self.home, "helper.log"), "wb")
        self.process = subprocess.Popen([*wrapper, binary], env=env, stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def status_kib(self, field):
        """A size from /proc/<pid>/status (VmRSS, VmHWM, ...), in KiB."""
        with open(f"/proc/{self.pid}/status", encoding="ascii") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        raise RuntimeError(f"no {field} for {self.pid}")

    def running(self):
        return self.process.poll() is None

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()
        shutil.rmtree(self.home, ignore_errors=True)


class CpuMeter:
    """CPU time of every thread of a process, from /proc/<pid>/task/*/schedstat
    (nanoseconds on a CPU, exact, unlike the 10 ms ticks of utime and stime). Sample it
    often: a thread that ends between two samples loses its time since the last one."""

    def __init__(self, pid):
        self.pid = pid
        self._last = {}
        self.total_ns = 0
        self.sample()
        self.total_ns = 0

    def sample(self):
        folder = f"/proc/{self.pid}/task"
        for tid in os.listdir(folder):
            try:
                with open(f"{folder}/{tid}/schedstat", encoding="ascii") as f:
                    ran = int(f.read().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                continue
            self.total_ns += ran - self._last.get(tid, 0)
            self._last[tid] = ran
        return self.total_ns


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    if n == 0:
        return float("nan")
    return ordered[n // 2] if n % 2 else (ordered[n // 2 - 1] + ordered[n // 2]) / 2


def machine_load():
    with open("/proc/loadavg", encoding="ascii") as f:
        return " ".join(f.read().split()[:3])
