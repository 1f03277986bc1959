#!/usr/bin/env python3
"""The longest main-loop stall of the real desktop program during each heavy
case: the page (stall_page) runs the cases through the real bridge, and a
heartbeat on the program's main loop (stall_main.cpp) logs every wait over
10 ms. Under Xvfb with openbox, with real fixtures: an X client owning the
clipboard with 10,000 targets, a window titled with 100 MiB, 5,000 stowed
words of 32 KiB and 8 native hosts of the real program stowing in a loop;
during the page writes an X client also holds the X server a second at a
time, as a window manager does while it takes in a huge window title.
Prints figures; asserts nothing. Goal: no stall over 100 ms. Beside each
longest wait it prints how much of it the main thread spent runnable but
given no CPU (the kernel's run-queue time): on a loaded machine the
scheduler alone makes waits of 100 ms and more, so the last figure, the
longest wait less that time, is what the program held the loop itself.

Usage: stall_bench.py [release build folder] [debug build folder, for the
GTK test helper that owns the clipboard]"""

import ctypes
import json
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import threading
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/linux-release"
DEBUG = sys.argv[2] if len(sys.argv) > 2 else "build/linux-debug"
PROGRAM = os.path.join(BUILD, "vorlane-bench-stalls")
HOST = os.path.join(BUILD, "vorlane")
OWNER = os.path.join(DEBUG, "tests", "x11", "vorlane-gtk-test-app")


def run(*args, timeout=20):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout).stdout


def wait(cond, timeout=30.0, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = cond()
        if value:
            return value
        time.sleep(step)
    return None


def rows(db, kind):
    try:
        con = sqlite3.connect(f"file:{db}?mode=ro", uri=True, timeout=2)
        found = con.execute("SELECT process_name, display_name FROM blacklisted_apps "
                            "WHERE process_name LIKE 'stall:%' ORDER BY id").fetchall()
        con.close()
    except sqlite3.Error:
        return []
    return [json.loads(d) for n, d in found if f":{kind}:" in n]


def huge_title_window(display_name, mib):
    """A window of this process titled with `mib` MiB, appended in pieces
    (a request is at most 16 MiB). Returns the connection, kept open."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 4 + \
        [ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    dpy = x11.XOpenDisplay(display_name.encode())
    w = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 200, 100, 0, 0, 0)
    pid = struct.pack("L", os.getpid())
    x11.XChangeProperty(dpy, w, x11.XInternAtom(dpy, b"_NET_WM_PID", 0), 6, 32, 0, pid, 1)
    name = x11.XInternAtom(dpy, b"_NET_WM_NAME", 0)
    utf8 = x11.XInternAtom(dpy, b"UTF8_STRING", 0)
    piece = b"t" * (4 << 20)
    for i in range(mib // 4):
        x11.XChangeProperty(dpy, w, name, utf8, 8, 0 if i == 0 else 2, piece, len(piece))
        x11.XSync(dpy, 0)
    x11.XMapWindow(dpy, w)
    x11.XSync(dpy, 0)
    return x11, dpy


class ServerHolder:
    """An X client that grabs the X server for `hold` seconds every `hold` +
    `gap` seconds until stopped: every other client's round trip waits."""

    def __init__(self, display_name, hold=1.0, gap=0.5):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XGrabServer", "XUngrabServer"):
            getattr(self.x11, name).argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.dpy = self.x11.XOpenDisplay(display_name.encode())
        self.hold, self.gap, self.stop, self.held = hold, gap, False, 0
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        while not self.stop:
            self.x11.XGrabServer(self.dpy)
            self.x11.XSync(self.dpy, 0)
            self.held += 1
            time.sleep(self.hold)
            self.x11.XUngrabServer(self.dpy)
            self.x11.XSync(self.dpy, 0)
            time.sleep(self.gap)

    def end(self):
        self.stop = True
        self.thread.join(timeout=5)


class Host:
    """One native host of the real program, stowing and unstowing in a loop."""

    def __init__(self, env, n):
        self.proc = subprocess.Popen([HOST, "--native-host"], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.n = n
        self.stop = False
        self.calls = 0
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        i = 0
        try:
            while not self.stop:
                body = json.dumps({"id": i, "action": "toggle_stow",
                                   "payload": {"word": f"host{self.n}-{i % 50}", "definition": "d",
                                               "synonyms": ["a", "b"], "context_sentence": "c" * 200}}).encode()
                self.proc.stdin.write(struct.pack("<I", len(body)) + body)
                self.proc.stdin.flush()
                size = struct.unpack("<I", self.proc.stdout.read(4))[0]
                self.proc.stdout.read(size)
                self.calls += 1
                i += 1
        except (OSError, struct.error, ValueError):
            pass

    def end(self):
        self.stop = True
        self.thread.join(timeout=5)
        self.proc.kill()
        self.proc.wait()


def main():
    for path in (PROGRAM, HOST, OWNER):
        if not os.path.exists(path):
            print(f"stalls: {path} is missing (build vorlane-bench-stalls and vorlane in {BUILD}, "
                  f"the x11 tests in {DEBUG})")
            return
    home = tempfile.mkdtemp(prefix="vorlane-stalls-")
    os.chmod(home, 0o700)
    log = f"{home}/stalls.log"
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
               XDG_RUNTIME_DIR=home, XDG_CACHE_HOME=f"{home}/cache", NO_COLOR="1", VORLANE_STALL_LOG=log)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):  # the number may come in more than one piece
        piece = os.read(r, 16)
        if not piece:
            break
        number += piece
    display = ":" + number.decode().strip()
    os.close(r)
    env["DISPLAY"] = display
    os.environ.update(env)  # for xdotool
    children = [xvfb]
    hosts = []
    db = f"{home}/config/Vorlane/userdata.db"
    try:
        children.append(subprocess.Popen(["openbox", "--sm-disable"], env=env, stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        prog = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.PIPE, text=True)
        children.append(prog)
        if "Ready" not in prog.stdout.readline():
            print("stalls: the program did not start")
            return
        if not wait(lambda: len(rows(db, "loaded")) >= 3, 60):
            print("stalls: the pages did not load")
            return

        term = subprocess.Popen(["xterm", "-geometry", "80x10+100+300", "-e", "sh", "-c",
                                 "printf 'pick the quick word\\n'; sleep 600"], env=env)
        children.append(term)
        term_window = int(wait(lambda: run("xdotool", "search", "--sync", "--pid", str(term.pid)).split())[0])

        targets = f"{home}/targets"
        os.makedirs(targets)
        argv = [OWNER, "clipboard"]
        for i in range(10000):
            with open(f"{targets}/{i}", "w") as f:
                f.write(f"item {i}")
            argv.append(f"application/x-bench-{i}={targets}/{i}")
        with open(f"{targets}/text", "w") as f:
            f.write("before the swap")
        argv.append(f"UTF8_STRING={targets}/text")
        owner = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, text=True)
        children.append(owner)
        wait(lambda: "READY" in owner.stdout.readline(), 20)

        keep = huge_title_window(display, 100)

        con = sqlite3.connect(db, timeout=10)
        big = "s" * (32 * 1024)
        con.executemany("INSERT INTO stowed_words (word, definition, synonyms, context_sentence) "
                        "VALUES (?, ?, '[]', ?)", ((f"stowed{i}", "d", big) for i in range(5000)))
        con.commit()
        con.close()

        time.sleep(1.0)
        idle_from = int(time.time() * 1000)
        time.sleep(2.0)
        idle_to = int(time.time() * 1000)
        # The go row first: once the hosts stow, a writer from here could wait long.
        con = sqlite3.connect(db, timeout=10)
        con.execute("INSERT INTO blacklisted_apps (process_name, display_name) VALUES ('stall:go', ?)",
                    (json.dumps({"targetHwnd": term_window, "settleMs": 1500}),))
        con.commit()
        con.close()
        hosts = [Host(env, n) for n in range(8)]
        holder = ServerHolder(display)
        wait(lambda: rows(db, "writes-done"), 300)
        holder.end()
        host_calls = sum(h.calls for h in hosts)
        for h in hosts:
            h.end()
        hosts = []
        if not wait(lambda: rows(db, "done"), 600):
            print("stalls: the page did not finish; cases so far follow")
        del keep

        def read_log(path):
            out = []  # (end, length, of it runnable but given no CPU)
            with open(path) as f:
                for line in f:
                    fields = line.split()
                    out.append((int(fields[0]), float(fields[1]), float(fields[2]) if len(fields) > 2 else 0.0))
            return out

        stalls = read_log(log)
        control = read_log(log + ".control") if os.path.exists(log + ".control") else []

        def longest(start, end):
            inside = [(length, queued) for e, length, queued in stalls if e >= start and e - length <= end]
            wait = max(inside, default=(0.0, 0.0))
            held = max((length - queued for length, queued in inside), default=0.0)
            idle = max((length for e, length, _ in control if e >= start and e - length <= end), default=0.0)
            return wait, held, idle

        print("stalls: longest wait of the desktop program's main loop (heartbeat every 2 ms; goal: none over 100 ms);")
        print("        of it, the time runnable but given no CPU; the longest wait less that time (held); and the")
        print("        longest oversleep of an idle thread of the same program meanwhile (what the machine alone does);")
        print(f"        machine load {os.getloadavg()[0]:.1f} at the end")

        def line(name, figures, detail=""):
            (wait, queued), held, idle = figures
            mark = "" if held <= 100 else "   OVER 100 ms"
            print(f"  {name:44s} {wait:8.1f} ms (queued {queued:6.1f}; held {held:6.1f}; idle thread {idle:6.1f} ms)"
                  f"{detail}{mark}")

        line("idle, fixtures in place", longest(idle_from, idle_to))
        for case in rows(db, "case"):
            line(case["name"], longest(case["start"], case["end"] + 50),
                 f"   (call {case['end'] - case['start']} ms, "
                 f"{'ok' if case['ok'] else 'failed'}: {json.dumps(case['detail'])[:100]})")
        print(f"  (the 8 hosts made {host_calls} stow calls during the page writes, and the X server was held "
              f"{holder.held} times for {holder.hold:.0f} s)")
    finally:
        for h in hosts:
            h.end()
        for child in reversed(children):
            child.kill()
            child.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
