#!/usr/bin/env python3
"""Instruction counts (callgrind) of the store and the messaging core against
plain SQLite doing the same work, each figure printed against its target.

    bench/instructions.py [--build build/bench] [--cores 6,7] [--keep DIR] [--only store|e2e]

Needs valgrind and a Release build with the benchmarks
(cmake -DCMAKE_BUILD_TYPE=Release -DZORVO_BENCHMARKS=ON, targets bench_store
and bench_transport). Instruction counts do not depend on the machine's
load, so they tell small differences apart where times cannot; the stores
live in memory (/dev/shm).

What is counted:
- the store's rows (bench_store): the instructions inside the measured
  functions only (callgrind --toggle-collect): CStorage::SaveMessage against
  PlainSaver::Save, PageThroughStore against PlainPager::PageThrough,
  CStorage::GetConversationList against PlainLister::List, each side in a
  process of its own on a store of its own filled alike. The fresh save
  saves 20,000 messages on each side; at 100,000 messages the save (2,000
  messages an iteration), paging and listing run once and three times
  ($ZORVO_BENCH_ITERATIONS) and take the difference, so that what a first
  call does once (preparing statements) is not counted.
- end to end (bench_transport, BM_CoreSendAckStore against
  BM_PlainSendAckSqliteLogged, the fair baseline): every instruction of the
  process except the TMTP peer's threads (the server's work, the same on
  both sides), over 200 and 2,200 messages, the difference per message.
  Both sides build and send the same protocol message, save the message and
  record the acknowledgement the same durable way (see CoreBench.cpp).
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

SAVE = ("CStorage::SaveMessage(", "PlainSaver::Save(")
PAGE = ("PageThroughStore(", "PlainPager::PageThrough(")
LIST = ("CStorage::GetConversationList(", "PlainLister::List(")
TOGGLES = ["CStorage::SaveMessage*", "*PlainSaver::Save*", "*PageThroughStore*", "*PlainPager::PageThrough*",
           "CStorage::GetConversationList*", "*PlainLister::List*"]
SAVED_FRESH = 20000
SAVED_AT_SIZE = 2000
E2E_COUNTS = (200, 2200)


def callgrind(args, binary, bench_filter, out, iterations=None, extra=()):
    env = dict(os.environ)
    env.pop("ZORVO_BENCH_ITERATIONS", None)
    if iterations:
        env["ZORVO_BENCH_ITERATIONS"] = str(iterations)
    cmd = ["taskset", "-c", args.cores, "valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, *extra,
           os.path.join(args.build, "bench", binary), "--benchmark_filter=" + bench_filter]
    run = subprocess.run(cmd, env=env, cwd=args.work, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("failed: " + " ".join(cmd) + "\n" + run.stderr[-2000:])
    if "ERROR OCCURRED" in run.stdout or "error_message" in run.stdout:
        sys.exit("benchmark error: " + run.stdout[-2000:])
    return out


def inclusive(path):
    """Inclusive instruction count by function name. With line tables
    (-g1) callgrind_annotate lists a function once per source file its code
    came from, only the first naming its object: the largest is the
    function's (it takes the calls in), the rest are parts of it."""
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", "--auto=no", path],
                          capture_output=True, text=True, check=True).stdout
    costs = {}
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+) \([^)]*\)\s+\S*?:(.*?)( \[[^\]]*\])?$", line)
        if m:
            cost = int(m.group(1).replace(",", ""))
            costs[m.group(2)] = max(costs.get(m.group(2), 0), cost)
    return costs


def cost_of(costs, name):
    found = [v for k, v in costs.items() if name in k]
    if len(found) != 1:
        sys.exit("%d functions match %r" % (len(found), name))
    return found[0]


def total_without_peer(prefix):
    """Instructions of every thread of one run but the test peers' own."""
    total = 0
    for path in glob.glob(prefix + "-*"):
        with open(path, errors="replace") as f:
            text = f.read()
        if re.search(r"_State_impl<std::thread::_Invoker<std::tuple<testsupport::[^\n]*_M_run", text):
            continue
        m = re.search(r"^summary: (\d+)", text, re.M)
        total += int(m.group(1)) if m else 0
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--cores", default="6,7")
    parser.add_argument("--keep", help="folder for the callgrind files (default: a temporary one, removed)")
    parser.add_argument("--only", choices=["store", "e2e"], help="only the store's rows, or only end to end")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    tmp = None
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        args.work = os.path.abspath(args.keep)
    else:
        tmp = tempfile.TemporaryDirectory(prefix="instructions-")
        args.work = tmp.name
    toggles = ["--toggle-collect=" + t for t in TOGGLES]
    at = "/100000(/|$)"
    jobs = {}
    if args.only != "e2e":
        # Each side in a process of its own, on a store of its own filled the
        # same way (a side run after the other would find the file changed).
        for side in ("Store", "PlainSqlite"):
            jobs["fresh" + side] = ("bench_store", "^memory/BM_SaveReceived_%s(/|$)" % side, None, toggles)
            for n in (1, 3):
                jobs["size%d%s" % (n, side)] = ("bench_store", "^memory/BM_(Save|Page|List)AtSize_%s%s" % (side, at), n,
                                               toggles)
    if args.only != "store":
        for side, name in (("core", "BM_CoreSendAckStore"), ("plain", "BM_PlainSendAckSqliteLogged")):
            for n in E2E_COUNTS:
                jobs["%s%d" % (side, n)] = ("bench_transport", "^memory/%s(/|$)" % name, n,
                                            ["--separate-threads=yes"])
    # Two at a time: the two cores given.
    with ThreadPoolExecutor(max_workers=2) as pool:
        futures = {key: pool.submit(callgrind, args, b, f, os.path.join(args.work, key + ".out"), n, extra)
                   for key, (b, f, n, extra) in jobs.items()}
        outs = {key: fut.result() for key, fut in futures.items()}

    rows = []
    if args.only != "e2e":
        costs = {key: inclusive(out) for key, out in outs.items() if not key.startswith(("core", "plain"))}
        store, plain = (cost_of(costs["fresh" + side], n) / SAVED_FRESH for side, n in zip(("Store", "PlainSqlite"), SAVE))
        rows.append(("save, fresh store (per message)", store, plain, 1.0))
        for label, names, per, target in (("save at 100,000 (per message)", SAVE, SAVED_AT_SIZE, 1.0),
                                          ("paging at 100,000 (per page-through)", PAGE, 1, 1.1),
                                          ("listing at 100,000 (per listing)", LIST, 1, 1.1)):
            store, plain = ((cost_of(costs["size3" + side], n) - cost_of(costs["size1" + side], n)) / 2 / per
                            for side, n in zip(("Store", "PlainSqlite"), names))
            rows.append((label, store, plain, target))
    if args.only != "store":
        span = E2E_COUNTS[1] - E2E_COUNTS[0]
        core, plain = ((total_without_peer(outs["%s%d" % (side, E2E_COUNTS[1])]) -
                        total_without_peer(outs["%s%d" % (side, E2E_COUNTS[0])])) / span
                       for side in ("core", "plain"))
        rows.append(("end to end, send and acknowledgement (per message)", core, plain, 1.0))

    print("Instructions (callgrind), store or core / plain SQLite doing the same work:")
    print("  %-52s %14s %14s %7s  %s" % ("", "ours", "plain", "ratio", "target"))
    failed = False
    for label, ours, base, target in rows:
        ratio = ours / base
        failed |= ratio > target
        print("  %-52s %14.0f %14.0f %7.4f  <= %.1f%s" % (label, ours, base, ratio, target,
                                                         "" if ratio <= target else "  (over)"))
    if args.only != "e2e":
        print("Callgrind counts no system call: the store's file layer copies a commit's frames to write them\n"
              "in one call, where SQLite's own layer (the plain side's) makes two a page; time the save too.")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
