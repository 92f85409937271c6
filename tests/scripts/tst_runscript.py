#!/usr/bin/env python3
"""scripts/run.sh places the support files in the folder the program reads, whatever the folder
variables hold, the run ends, and nothing is written into the checkout: XDG folder variables that
are not absolute paths are ignored, as the XDG rules say, so the files go to the default folder; a
relative HOME or build folder is taken in the folder the script was started from, and the program
gets that HOME as an absolute path; a per-user folder inside the support files themselves is
refused. The script runs in a copy of the checkout whose installer and build do nothing and whose
program writes down the HOME it got."""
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


def check(name, root, variables, placed_in, refused=False):
    """Runs run.sh from root/work with the variables (values may name {root} and {checkout});
    the support files and the desktop file are to be under placed_in (relative to root)."""
    checkout = os.path.join(root, "checkout")
    os.makedirs(os.path.join(checkout, "scripts"))
    shutil.copy2(os.path.join(top, "scripts", "run.sh"), os.path.join(checkout, "scripts", "run.sh"))
    write_program(os.path.join(checkout, "scripts", "deps.sh"))
    write_program(os.path.join(checkout, "scripts", "build.sh"))
    shutil.copytree(support, os.path.join(checkout, "resources", "support"))
    seen = os.path.join(root, "seen-home")
    program = f"#!/bin/sh\nprintf '%s' \"$HOME\" > '{seen}'\n"
    home = os.path.join(root, "home")
    work = os.path.join(root, "work")
    os.makedirs(home)
    os.makedirs(work)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
           "ORV_BUILD_DIR": os.path.join(root, "build"), "QT_QPA_PLATFORM": "offscreen"}
    env.update({key: value.format(root=root, checkout=checkout) for key, value in variables.items()})
    build = env["ORV_BUILD_DIR"]
    write_program(os.path.join(build if os.path.isabs(build) else os.path.join(work, build), "bin", "Ondrell"),
                  program)
    before = tree(checkout)
    # In a session of its own, so that the copy's own programs end with it when it hangs.
    run = subprocess.Popen(["bash", os.path.join(checkout, "scripts", "run.sh")], cwd=work, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
    try:
        output = run.communicate(timeout=60)[0]
    except subprocess.TimeoutExpired:
        os.killpg(run.pid, 9)
        run.communicate()
        failures.append(f"{name}: run.sh did not end within 60 s")
        return
    grown = sorted(tree(checkout) - before)
    if grown:
        failures.append(f"{name}: written into the checkout: {grown[:5]}")
    if refused:
        if run.returncode == 0 or "inside the support files" not in output:
            failures.append(f"{name}: not refused (exit {run.returncode})\n{output}")
        return
    if run.returncode != 0:
        failures.append(f"{name}: exit {run.returncode}\n{output}")
    folder = os.path.join(root, placed_in)
    made = {os.path.relpath(folder, work).split(os.sep)[0], build.split(os.sep)[0]}
    outside = sorted(set(os.listdir(work)) - made)
    if outside:
        failures.append(f"{name}: written into the working folder: {outside}")
    placed = os.path.join(folder, ".local", "share", "Orvella")
    missing = sorted(expected - tree(placed)) if os.path.isdir(placed) else ["the folder " + placed]
    if missing:
        failures.append(f"{name}: not placed in {placed}: {missing[:5]}")
    desktop = os.path.join(folder, ".local", "share", "applications", "orvella.desktop")
    if not os.path.isfile(desktop):
        failures.append(f"{name}: no desktop file in {desktop}")
    else:
        with open(desktop) as text:
            executable = os.path.join(root, "work", build) if not os.path.isabs(build) else build
            if f'Exec="{os.path.join(executable, "bin", "Ondrell")}" %u' not in text.read():
                failures.append(f"{name}: the desktop file does not name the program by its absolute path")
    got = open(seen).read() if os.path.isfile(seen) else "nothing"
    if got != folder:
        failures.append(f"{name}: the program got HOME {got}, not {folder}")


cases = [
    # The XDG rules ignore relative folder variables: the default folder under HOME.
    (f"XDG_DATA_HOME={value}", {"XDG_DATA_HOME": value, "XDG_CONFIG_HOME": value + "-config",
                                "XDG_CACHE_HOME": value + "-cache"}, "home", False)
    for value in ["rel/data", "./data", "data"]
] + [
    # A relative HOME names a folder in the current folder.
    (f"HOME={value}", {"HOME": value}, os.path.join("work", "prof", "mk"), False)
    for value in ["prof/mk", "./prof/mk", "prof/./mk/"]
] + [
    ("relative build folder", {"ORV_BUILD_DIR": "out/build"}, "home", False),
    ("XDG_DATA_HOME inside the support files", {"XDG_DATA_HOME": "{checkout}/resources/support/data"}, "home", True),
    ("HOME inside the support files", {"HOME": "{checkout}/resources/support"}, "home", True),
]

for name, variables, placed_in, refused in cases:
    root = tempfile.mkdtemp()
    try:
        check(name, root, variables, placed_in, refused)
    finally:
        # rm, not Python's removal, which gives up on a tree nested a thousand deep.
        subprocess.run(["rm", "-rf", root], check=False)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
