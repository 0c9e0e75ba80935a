#!/usr/bin/python3
"""faultycrawler: a crawler program for tests that runs the real fernwick and injects
faults into what it says to the main program.

It relays the protocol lines between its parent (stdin/stdout) and a real fernwick
child, renumbering the child's calls so that calls of its own can be mixed in. What it
injects is chosen by environment variables, which the main program passes on to it:

  FAULTY_CRAWLER_FERNWICK  the real fernwick program (required)
  FAULTY_CRAWLER_FAULT     one of
    none        relays faithfully
    flood       answers nothing until it has sent 50 results of its own (each a call
                of OnGoodResult) as soon as its first property is written, then relays
    silent      relays until the child has answered StartCrawl, then falls silent:
                nothing more reaches either side, and the process keeps running
    hugeaddress every result the child reports carries an address of 4 MiB instead
    wrongtypes  every result the child reports carries a number as its address
    hang        answers nothing at all once StartCrawl has been answered, and ignores
                a closed stdin (only a kill ends it)

It exits when its stdin ends (unless hanging), closing the child's stdin too.
"""

import json
import os
import subprocess
import sys
import threading
import time

FAULT = os.environ.get("FAULTY_CRAWLER_FAULT", "none")
FLOOD_SIZE = 50

child = subprocess.Popen([os.environ["FAULTY_CRAWLER_FERNWICK"]], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, bufsize=0)
out_lock = threading.Lock()
state_lock = threading.Lock()
next_id = 1            # ids of the calls that reach the parent
child_ids = {}         # our call id -> the child's call id
injected = set()       # ids of our own calls, whose answers are dropped
start_crawl_ids = set()
silent = threading.Event()
flooded = False


def to_parent(frame):
    if silent.is_set():
        return
    with out_lock:
        sys.stdout.buffer.write(json.dumps(frame).encode() + b"\n")
        sys.stdout.buffer.flush()


def new_id():
    global next_id
    with state_lock:
        taken = next_id
        next_id += 1
        return taken


def inject(member, args):
    call_id = new_id()
    with state_lock:
        injected.add(call_id)
    to_parent({"id": call_id, "call": member, "args": args})


def from_parent():
    global flooded
    for line in sys.stdin.buffer:
        if silent.is_set():
            continue
        frame = json.loads(line)
        if "call" not in frame:  # an answer to a call that reached the parent
            with state_lock:
                if frame["id"] in injected:
                    injected.discard(frame["id"])
                    continue
                frame["id"] = child_ids.pop(frame["id"])
        else:
            if FAULT == "flood" and not flooded and frame["call"] == "Set":
                flooded = True
                for n in range(FLOOD_SIZE):
                    inject("OnGoodResult",
                           ["http://flood-%d.example/" % n, 5, n + 1, "flood", 100, -1])
            if frame["call"] == "StartCrawl":
                with state_lock:
                    start_crawl_ids.add(frame["id"])
        child.stdin.write(json.dumps(frame).encode() + b"\n")
    if FAULT == "hang":
        while True:
            time.sleep(3600)
    child.stdin.close()


def from_child():
    for line in child.stdout:
        frame = json.loads(line)
        if "call" in frame:
            if frame["call"] == "OnGoodResult":
                if FAULT == "hugeaddress":
                    frame["args"][0] = "http://huge.example/" + "x" * (4 * 1024 * 1024)
                elif FAULT == "wrongtypes":
                    frame["args"][0] = 12345
            call_id = new_id()
            with state_lock:
                child_ids[call_id] = frame["id"]
            frame["id"] = call_id
            to_parent(frame)
            continue
        to_parent(frame)
        with state_lock:
            answered_start = frame["id"] in start_crawl_ids
        if answered_start and FAULT in ("silent", "hang"):
            silent.set()


threading.Thread(target=from_child, daemon=True).start()
from_parent()
child.wait()
