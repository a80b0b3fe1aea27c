#!/usr/bin/env python3
"""Times whole commands, alternating them round by round, and prints each
one's median wall time and its ratio to the first.

Usage: timing.py ROUNDS NAME=COMMAND [NAME=COMMAND ...]
A COMMAND is split into words and started directly; one that begins with
"sh:" is run by /bin/sh -c instead (for redirections). stdin is /dev/null and
output is dropped.
"""
import os
import shlex
import statistics
import sys
import time


def run(command):
    devnull = os.open(os.devnull, os.O_RDWR)
    start = time.perf_counter()
    argv = ["sh", "-c", command[3:]] if command.startswith("sh:") else shlex.split(command)
    path = "/bin/sh" if command.startswith("sh:") else argv[0]
    pid = os.posix_spawnp(path, argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 0),
                                       (os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status = os.waitpid(pid, 0)
    wall = time.perf_counter() - start
    os.close(devnull)
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"failed: {command} (status {status})")
    return wall


def main():
    rounds = int(sys.argv[1])
    commands = [a.split("=", 1) for a in sys.argv[2:]]
    walls = {name: [] for name, _ in commands}
    for name, command in commands:  # one warm-up each
        run(command)
    for _ in range(rounds):
        for name, command in commands:
            walls[name].append(run(command))
    base = statistics.median(walls[commands[0][0]])
    for name, _ in commands:
        w = statistics.median(walls[name])
        print(f"{name:40s} {w * 1000:9.3f} ms  ratio {w / base:5.2f}")


if __name__ == "__main__":
    main()
