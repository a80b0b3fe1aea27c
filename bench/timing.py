#!/usr/bin/env python3
"""Times whole commands, alternating them round by round, and prints each
one's minimum, median and maximum wall time and its median's ratio to the
first command's.

Usage: timing.py [--pass NAME=A-B ...] ROUNDS NAME=COMMAND [NAME=COMMAND ...]
A COMMAND is split into words and started directly; one that begins with
"sh:" is run by /bin/sh -c instead (for redirections); "@DIR " in front runs
it in the folder DIR. stdin is /dev/null and output is dropped. Each --pass prints the round-by-round difference of the
commands named A and B (what A adds to B), with its median's ratio to each
of the commands named after ':' (--pass "pass=run-step:cp,copy").
"""
import os
import shlex
import statistics
import sys
import time


def run(command):
    home = None
    if command.startswith("@"):
        folder, command = command[1:].split(" ", 1)
        home = os.getcwd()
        os.chdir(folder)
    devnull = os.open(os.devnull, os.O_RDWR)
    argv = ["sh", "-c", command[3:]] if command.startswith("sh:") else shlex.split(command)
    path = "/bin/sh" if command.startswith("sh:") else argv[0]
    start = time.perf_counter()
    pid = os.posix_spawnp(path, argv, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 0),
                                        (os.POSIX_SPAWN_DUP2, devnull, 1),
                                        (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status = os.waitpid(pid, 0)
    wall = time.perf_counter() - start
    os.close(devnull)
    if home is not None:
        os.chdir(home)
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"failed: {command} (status {status})")
    return wall


def row(name, values, base, extra=""):
    m = statistics.median(values)
    print(f"{name:44s} min {min(values) * 1000:9.3f}  median {m * 1000:9.3f}  "
          f"max {max(values) * 1000:9.3f} ms  ratio {m / base:5.2f}{extra}")


def main():
    args = sys.argv[1:]
    passes = []
    while args and args[0] == "--pass":
        passes.append(args[1])
        args = args[2:]
    rounds = int(args[0])
    commands = [a.split("=", 1) for a in args[1:]]
    walls = {name: [] for name, _ in commands}
    for name, command in commands:  # one warm-up each
        run(command)
    for _ in range(rounds):
        for name, command in commands:
            walls[name].append(run(command))
    base = statistics.median(walls[commands[0][0]])
    for name, _ in commands:
        row(name, walls[name], base)
    for p in passes:
        name, measure = p.split("=", 1)
        pair, _, against = measure.partition(":")
        a, b = pair.split("-")
        diffs = [x - y for x, y in zip(walls[a], walls[b])]
        m = statistics.median(diffs)
        ratios = "".join(f", {m / statistics.median(walls[c]):.2f} of {c}"
                         for c in against.split(",") if c)
        row(name, diffs, base, ratios)


if __name__ == "__main__":
    main()
