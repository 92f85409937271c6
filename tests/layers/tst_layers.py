#!/usr/bin/env python3
"""The layer check passes on the real tree and names each violation planted in a small tree."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.normpath(os.path.join(here, "..", ".."))
check = os.path.join(top, "scripts", "check-layers.py")
failures = []

real = subprocess.run([sys.executable, check, os.path.join(top, "src")], capture_output=True, text=True)
if real.returncode != 0:
    failures.append("the source tree has layer violations:\n" + real.stdout)

planted = subprocess.run([sys.executable, check, os.path.join(here, "planted", "src")],
                         capture_output=True, text=True)
if planted.returncode != 1:
    failures.append(f"planted violations: exit {planted.returncode}, expected 1")
expected = [
    "src/view/OrvView.cpp:2: view includes \"frame/MainFrame.h\" of frame",
    "src/platform/os/Files.cpp:1: platform/os includes \"view/OrvView.h\" of view",
    "src/navigation/Preview.cpp:1: web-engine header outside platform/webcontrol",
    "src/downloads/CMakeLists.txt:1: downloads links orv_frame of frame",
    "src/settings/Settings.cpp:2: settings includes \"navigation/Preview.h\" of navigation",
]
for line in expected:
    if line not in planted.stdout:
        failures.append("not reported: " + line)
allowed = ["view/OrvView.h:2", "settings/Settings.cpp:1", "orv_settings"]
for line in planted.stdout.splitlines():
    if any(ok in line for ok in allowed):
        failures.append("reported though allowed: " + line)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
