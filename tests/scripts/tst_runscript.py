#!/usr/bin/env python3
"""scripts/run.sh places the support files with XDG folder variables that are not absolute paths:
the XDG rules ignore such a value, so the files go to the default folder, the run ends, and nothing
is written into the checkout or the working folder. The script runs in a copy of the checkout whose
installer, build and program do nothing."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.normpath(os.path.join(here, "..", ".."))
failures = []


def write_program(path, text="#!/bin/sh\nexit 0\n"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as program:
        program.write(text)
    os.chmod(path, stat.S_IRWXU)


def tree(folder, limit=10000):
    """The paths under the folder, at most `limit` of them (a copy gone wrong nests without end)."""
    found = set()
    waiting = [folder]
    while waiting and len(found) < limit:
        directory = waiting.pop()
        for entry in os.scandir(directory):
            found.add(os.path.relpath(entry.path, folder))
            if entry.is_dir(follow_symlinks=False):
                waiting.append(entry.path)
    return found


support = os.path.join(top, "resources", "support")
expected = {path for path in tree(support) if os.path.basename(path) != ".keep"}


def check(value, root):
    checkout = os.path.join(root, "checkout")
    os.makedirs(os.path.join(checkout, "scripts"))
    shutil.copy2(os.path.join(top, "scripts", "run.sh"), os.path.join(checkout, "scripts", "run.sh"))
    write_program(os.path.join(checkout, "scripts", "deps.sh"))
    write_program(os.path.join(checkout, "scripts", "build.sh"))
    shutil.copytree(support, os.path.join(checkout, "resources", "support"))
    build = os.path.join(root, "build")
    write_program(os.path.join(build, "bin", "Ondrell"))
    home = os.path.join(root, "home")
    work = os.path.join(root, "work")
    os.makedirs(home)
    os.makedirs(work)
    before = tree(checkout)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "ORV_BUILD_DIR": build,
           "QT_QPA_PLATFORM": "offscreen", "XDG_DATA_HOME": value, "XDG_CONFIG_HOME": value + "-config",
           "XDG_CACHE_HOME": value + "-cache"}
    # In a session of its own, so that the copy's own programs end with it when it hangs.
    run = subprocess.Popen(["bash", os.path.join(checkout, "scripts", "run.sh")], cwd=work, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
    try:
        output = run.communicate(timeout=60)[0]
    except subprocess.TimeoutExpired:
        os.killpg(run.pid, 9)
        run.communicate()
        failures.append(f"XDG_DATA_HOME={value}: run.sh did not end within 60 s")
        return
    if run.returncode != 0:
        failures.append(f"XDG_DATA_HOME={value}: exit {run.returncode}\n{output}")
    grown = sorted(tree(checkout) - before)
    if grown:
        failures.append(f"XDG_DATA_HOME={value}: written into the checkout: {grown[:5]}")
    if os.listdir(work):
        failures.append(f"XDG_DATA_HOME={value}: written into the working folder: {os.listdir(work)}")
    placed = os.path.join(home, ".local", "share", "Orvella")
    missing = sorted(expected - tree(placed)) if os.path.isdir(placed) else ["the folder " + placed]
    if missing:
        failures.append(f"XDG_DATA_HOME={value}: not placed in the default folder: {missing[:5]}")
    desktop = os.path.join(home, ".local", "share", "applications", "orvella.desktop")
    if not os.path.isfile(desktop):
        failures.append(f"XDG_DATA_HOME={value}: no desktop file in the default folder")


for value in ["rel/data", "./data", "data"]:
    root = tempfile.mkdtemp()
    try:
        check(value, root)
    finally:
        # rm, not Python's removal, which gives up on a tree nested a thousand deep.
        subprocess.run(["rm", "-rf", root], check=False)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
