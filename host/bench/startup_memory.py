"""Prints start-up time and memory of the real program; asserts nothing.

Start-up: from just before the process is started to the page's DOMContentLoaded, as the page
reports it (both on the wall clock). Memory: PSS summed over plova and all its WebKit
processes (from /proc/<pid>/smaps_rollup), once the page has loaded and settled, with the main
window alone and with three further windows open.

Run through host/bench/run-bench (it builds the benchmark build and provides the display).
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "harness"))

from plova_harness import PlovaHost, pss_kib, process_tree  # noqa: E402

RUNS = int(os.environ.get("PLOVA_BENCH_RUNS", "5"))
SETTLE_SECONDS = 2.0


def total_pss_mib(pid):
    tree = process_tree(pid)
    return sum(pss_kib(p) for p in tree) / 1024.0, len(tree)


def one_run():
    host = PlovaHost()
    started_ms = time.time() * 1000.0
    host.start()
    try:
        loaded_ms = host.eval("return window.__observed.domContentLoadedAt")
        startup_ms = loaded_ms - started_ms
        time.sleep(SETTLE_SECONDS)
        one_window, processes_one = total_pss_mib(host.process.pid)
        for label in ("chat-bench-1", "chat-bench-2", "popup"):
            host.open_window(label)
        time.sleep(SETTLE_SECONDS)
        four_windows, processes_four = total_pss_mib(host.process.pid)
        return startup_ms, one_window, four_windows, processes_one, processes_four
    finally:
        host.stop()


def describe(name, values, unit):
    return (f"{name:<40} median {statistics.median(values):8.1f} {unit}   "
            f"min {min(values):8.1f}   max {max(values):8.1f}")


def main():
    results = [one_run() for _ in range(RUNS)]
    startup, one, four, procs_one, procs_four = zip(*results)
    print(f"plova host benchmark, {RUNS} runs")
    print(describe("start-up to DOMContentLoaded", startup, "ms"))
    print(describe(f"PSS, main window ({procs_one[0]} processes)", one, "MiB"))
    print(describe(f"PSS, main + 3 windows ({procs_four[0]} processes)", four, "MiB"))
    print(describe("PSS per extra window", [(f - o) / 3 for o, f in zip(one, four)], "MiB"))


if __name__ == "__main__":
    main()
