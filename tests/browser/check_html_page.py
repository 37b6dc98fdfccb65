#!/usr/bin/env python3
"""Loads a status page of tally in headless Chromium and checks it against
the JSON report of the same results: one row per link with the JSON's
numbers, oldest item's age, stale kind and items by flavour (and a row of
zeros for each link that has only the mailer's flags), the grand totals and
the count of each health list; a screenshot
of the expected size that is not blank; no message on the page's console;
exactly the page's own script element; and each line of the --text-file present as
text. Exit 77 (skipped) when no Chromium is installed.

Usage: check_html_page.py PAGE JSON SCREENSHOT [--text-file FILE]
"""
import html.parser
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT = 1280, 900
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--hide-scrollbars", "--enable-logging=stderr", "--v=0"]


def fail(message):
    print("check_html_page: " + message, file=sys.stderr)
    sys.exit(1)


def chromium(args, page):
    exe = shutil.which("chromium") or shutil.which("chromium-browser")
    with tempfile.TemporaryDirectory() as profile:
        run = subprocess.run([exe] + FLAGS + ["--user-data-dir=" + profile] + args + ["file://" + os.path.abspath(page)],
                             capture_output=True, timeout=180)
    console = [line for line in run.stderr.decode("utf-8", "replace").splitlines() if ":CONSOLE(" in line or ":CONSOLE:" in line]
    if console:
        fail("the page wrote to its console:\n" + "\n".join(console))
    if run.returncode != 0:
        fail("chromium ended with %d:\n%s" % (run.returncode, run.stderr.decode("utf-8", "replace")[-2000:]))
    return run.stdout.decode("utf-8")


class Dom(html.parser.HTMLParser):
    """The link rows (cells by class), the total row, the header's figures,
    the health counts, the script elements and all text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.total, self.figures, self.counts = [], {}, {}, {}
        self.scripts, self.text = 0, []
        self._row = None
        self._field = None
        self._section = None
        self._stack = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        classes = (a.get("class") or "").split()
        if tag == "script":
            self.scripts += 1
        if tag == "section":
            self._section = a.get("id")
        if tag == "tr" and "link" in classes:
            self._row = {"address": a.get("data-address")}
            self.rows.append(self._row)
        elif tag == "tr" and a.get("id") == "total":
            self._row = self.total
        if tag == "td" and self._row is not None and classes:
            self._field = (self._row, classes[-1])
            self._row[classes[-1]] = ""
        if tag == "dd" and classes and self._section is None:
            self._field = (self.figures, classes[0])
            self.figures[classes[0]] = ""
        if tag == "span" and "count" in classes and self._section:
            self._field = (self.counts, self._section)
            self.counts[self._section] = ""
        if tag == "dd" and classes and self._section == "passed_over":
            self._field = (self.counts, classes[0])
            self.counts[classes[0]] = ""
        self._stack.append(tag)

    def handle_endtag(self, tag):
        if tag in ("td", "dd", "span"):
            self._field = None
        if tag == "tr":
            self._row = None
        if tag == "section":
            self._section = None

    def handle_data(self, data):
        self.text.append(data)
        if self._field is not None:
            target, key = self._field
            target[key] += data


def address_order(address):
    """Zone, net, node and point of "Z:N/F.P" as numbers, for sorting."""
    zone, rest = address.split(":", 1)
    net, rest = rest.split("/", 1)
    node, point = rest.split(".", 1)
    return int(zone), int(net), int(node), int(point)


def png_pixels(path):
    """Width, height and the set of distinct RGBA pixels of an 8-bit RGB(A) PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is no PNG")
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                fail("unexpected PNG format: depth %d colour %d" % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    colours = set()
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        if y % 8 == 0:
            for x in range(0, stride, channels * 8):
                colours.add(bytes(row[x:x + channels]))
        previous = row
    return width, height, colours


def main():
    args = sys.argv[1:]
    if len(args) < 3:
        fail("usage: check_html_page.py PAGE JSON SCREENSHOT [--text-file FILE]")
    page, report, screenshot = args[:3]
    texts = []
    if len(args) == 5 and args[3] == "--text-file":
        with open(args[4], encoding="utf-8") as f:
            texts = [line for line in f.read().split("\n") if line]
    if not (shutil.which("chromium") or shutil.which("chromium-browser")):
        print("chromium not installed (Debian: apt-get install chromium): skipped")
        sys.exit(77)
    with open(report, encoding="utf-8") as f:
        doc = json.load(f)

    dom = Dom()
    dom.feed(chromium(["--dump-dom"], page))
    if dom.scripts != 1:
        fail("%d script elements, the page has one" % dom.scripts)
    links = doc["links"]
    mailer = doc["health"].get("mailer_state") or doc.get("mailer_state") or {}
    # A link with the mailer's flags and nothing waiting is not among the
    # JSON's links; the page gives it a row of zeros in address order.
    listed = {link["address"] for link in links}
    idle = [{"address": state["address"], "netmail": 0, "arcmail": 0, "files": 0, "total": 0, "share": 0.0,
             "flavours": {}, "oldest_item": None}
            for state in mailer.get("links", []) if state["address"] not in listed]
    expected = sorted(links + idle, key=lambda link: address_order(link["address"]))
    if len(dom.rows) != len(expected):
        fail("%d link rows for %d links and %d with only the mailer's flags" % (len(dom.rows), len(links), len(idle)))
    stale_kinds = {s["address"]: s["kind"] for s in doc["health"]["stale_links"]}
    for row, link in zip(dom.rows, expected):
        flavours = ", ".join("%s %d" % (name, f["count"]) for name, f in link["flavours"].items() if f["count"])
        want = {"address": link["address"], "netmail": str(link["netmail"]), "arcmail": str(link["arcmail"]),
                "files": str(link["files"]), "total": str(link["total"]), "share": "%.1f %%" % link["share"],
                "stale": stale_kinds.get(link["address"], ""), "flavours": flavours}
        got = {k: row.get(k, "").strip() for k in want}
        oldest = link["oldest_item"]
        if oldest is not None and not row.get("age", "").startswith(str(oldest["age_days"]) + " day"):
            fail("row %s: age %r, JSON %r" % (link["address"], row.get("age"), oldest["age_days"]))
        if got != want:
            fail("row %s differs from the JSON:\n  page %r\n  json %r" % (link["address"], got, want))
    total = doc["total"]
    for key in ("netmail", "arcmail", "files", "total"):
        if dom.total.get(key, "").strip() != str(total[key]) or dom.figures.get(key, "").strip() != str(total[key]):
            fail("total %s: table %r, header %r, JSON %r" % (key, dom.total.get(key), dom.figures.get(key), total[key]))
    if dom.figures.get("links", "").strip() != str(total["links"]):
        fail("links %r, JSON %r" % (dom.figures.get("links"), total["links"]))
    health = doc["health"]
    for key in ("missing_attachments", "unreadable_messages", "orphan_bundles", "stale_links"):
        if dom.counts.get(key) != str(len(health[key])):
            fail("%s: count %r, JSON %d" % (key, dom.counts.get(key), len(health[key])))
    if "lint" in health and dom.counts.get("lint") != str(len(health["lint"])):
        fail("lint: count %r, JSON %d" % (dom.counts.get("lint"), len(health["lint"])))
    rows = {row["address"]: row for row in dom.rows}
    for state in mailer.get("links", []):
        row = rows.get(state["address"])
        if row is None:
            fail("no row for %s, which has the mailer's flags" % state["address"])
        cell = row.get("mailer", "")
        stale = any(flag["stale"] for flag in state["busy"])
        if stale != ("stale" in cell):
            fail("row %s: mailer %r, JSON busy %r" % (state["address"], cell, state["busy"]))
        if state["tries"] is not None and ("%d failed" % state["tries"]["failed"]) not in cell:
            fail("row %s: mailer %r, JSON tries %r" % (state["address"], cell, state["tries"]))
        if state["tries"] is not None and state["tries"]["last_error"] not in cell:
            fail("row %s: mailer %r, JSON last error %r" % (state["address"], cell, state["tries"]["last_error"]))
    for key in ("poll", "sent"):
        if dom.counts.get(key) != str(health["passed_over"][key]):
            fail("passed over %s: %r, JSON %r" % (key, dom.counts.get(key), health["passed_over"][key]))
    text = "".join(dom.text)
    for want in texts:
        if want not in text:
            fail("the page's text lacks %r" % want)

    if os.path.exists(screenshot):
        os.remove(screenshot)
    chromium(["--screenshot=" + os.path.abspath(screenshot), "--window-size=%d,%d" % (WIDTH, HEIGHT)], page)
    width, height, colours = png_pixels(screenshot)
    if (width, height) != (WIDTH, HEIGHT):
        fail("screenshot is %dx%d, not %dx%d" % (width, height, WIDTH, HEIGHT))
    if len(colours) < 3:
        fail("screenshot is blank (%d colours)" % len(colours))
    print("page checked: %d links, screenshot %s" % (len(links), screenshot))


if __name__ == "__main__":
    main()
